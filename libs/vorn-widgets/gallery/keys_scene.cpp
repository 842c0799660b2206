// Scene "keys": key captions of a few bindings, one per line.
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/typography/inline.hpp"

namespace vorn_widgets::gallery {
namespace {

std::unique_ptr<QWidget> build_keys() {
    auto page = themed_page();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    for (const char* binding : {"secondary-shift-p", "ctrl-k ctrl-s", "alt-enter", "shift-f6"})
        column->addWidget(new typography::KbdCombo(binding));
    page->adjustSize();
    return page;
}

const bool keys_registered = register_scene({"keys", build_keys});

}  // namespace
}  // namespace vorn_widgets::gallery
