// Scene "tooltip": a row of icon buttons over a page, the kit's tooltip bubble shown under the bold button
// as a hover leaves it.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;

// Puts a button bar on top of a ready document page and schedules the tooltip by a direct call, so
// no pointer movement has to be simulated.
std::unique_ptr<QWidget> build_tooltip() {
    auto page =
        document_page("Quarterly report", "A tooltip names the control under the pointer, above the page.");
    auto* bar = new QWidget(page.get());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(4);
    // Holds the first button the loop makes, so the tooltip's target depends on "bold" staying
    // first in the list.
    buttons::IconButton* bold = nullptr;
    for (auto [id, icon, label] : {std::tuple{"bold", primitives::IconName::Bold, "Bold (Ctrl+B)"},
                                   {"italic", primitives::IconName::Italic, "Italic (Ctrl+I)"},
                                   {"underline", primitives::IconName::Underline, "Underline (Ctrl+U)"}}) {
        auto* b = new buttons::IconButton(id, icon);
        b->set_label(label);
        row->addWidget(b);
        if (!bold) bold = b;
    }
    row->addStretch(1);
    // The cast relies on document_page() installing a QVBoxLayout. Index 0 places the bar above
    // the title, inside the page's margins.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, bar);
    // The wait lets the page be shown and laid out first, so the button's rectangle has its final
    // size when the bubble is placed. The text is read from the button when the timer fires.
    vorn_qt::clock().after(100ms, bold,
                           [bold] { primitives::show_tooltip(bold, bold->rect(), bold->toolTip()); });
    return page;
}

// The 400 ms settle time leaves the bubble about 300 ms after its 100 ms timer.
const bool tooltip_registered = register_scene({"tooltip", build_tooltip, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
