// Scene "emoji-picker": the picker browsing its groups, with an emoji marked as the current one, beside the
// picker after "smile" was typed, its grid focused with the cursor on the grinning face with smiling eyes.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <chrono>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<QWidget> build_emoji() {
    auto page = themed_page();
    page->resize(640, 380);
    auto* row = new QHBoxLayout(page.get());
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(40);
    auto* browse = new forms::glyphs::EmojiPicker("emoji-browse");
    browse->selected(QStringLiteral("\U0001F604"));
    row->addWidget(browse, 0, Qt::AlignTop);
    auto* search = new forms::glyphs::EmojiPicker("emoji-search");
    search->finder()->finder().input->set_text("smile");
    row->addWidget(search, 0, Qt::AlignTop);
    row->addStretch(1);
    // Once shown, the grid takes the focus and the cursor steps right onto the second match.
    vorn_qt::clock().after(100ms, search, [search] {
        auto* cells = search->finder()->cells();
        cells->setFocus();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(cells, &right);
    });
    return page;
}

const bool emoji_registered = register_scene({"emoji-picker", build_emoji, 200ms});

}  // namespace
}  // namespace vorn_widgets::gallery
