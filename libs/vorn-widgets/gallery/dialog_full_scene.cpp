// Scene "dialog-full": a window-filling dialog below the title bar, its header bar with title, description
// and close button, a body of settings rows and a footer band with its buttons.
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/overlays/dialog.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;

// The button is returned without a parent; the footer callbacks below pass it on to the dialog.
QWidget* footer_button(const char* id, const char* label, buttons::ButtonVariant variant) {
    auto* b = new buttons::Button(id, label);
    b->set_variant(variant);
    b->set_size(buttons::Size::Medium);
    return b;
}

std::unique_ptr<QWidget> build_dialog_full() {
    auto page = themed_page();
    // The page gets its size before the dialog is created on it and opened, as the dialog is to
    // fill this window.
    page->resize(900, 600);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 10, 16, 10);
    // The title bar the dialog leaves uncovered.
    column->addWidget(new primitives::ToneLabel("Quarterly report — VornDoc", &theme::Palette::fg_muted, 12));
    // Takes the remaining height, so the title line stays at the top.
    column->addStretch(1);

    auto* dialog = new overlays::Dialog(
        "doc-export", "Export as PDF", [] {}, page.get());
    dialog->set_description("Choose what the file holds before it is written.");
    const char* rows[][2] = {
        {"Pages", "All pages, 1–24"},
        {"Comments", "Shown in the margin"},
        {"Tracked changes", "Shown as the final text"},
        {"Images", "Compressed to 300 dpi"},
    };
    for (const auto& row : rows) {
        // Each row is a widget of its own, so the 2 px spacing holds its two lines together while
        // the 12 px bottom margin sets it off from the next row.
        auto* item = new QWidget();
        auto* box = new QVBoxLayout(item);
        box->setContentsMargins(0, 0, 0, 12);
        box->setSpacing(2);
        // Passes a pointer to a palette member instead of a colour, so the label looks the colour
        // up itself.
        box->addWidget(new primitives::ToneLabel(row[0], &theme::Palette::fg, 14, QFont::DemiBold));
        box->addWidget(new primitives::ToneLabel(row[1], &theme::Palette::fg_muted, 12));
        dialog->add_child(item);
    }
    // The footer takes a function that makes the button. The Close argument is left unnamed and
    // unused, so neither button is wired to close the dialog here.
    dialog->add_footer([](overlays::Dialog::Close) {
        return footer_button("cancel", "Cancel", buttons::ButtonVariant::Ghost);
    });
    dialog->add_footer([](overlays::Dialog::Close) {
        return footer_button("export", "Export", buttons::ButtonVariant::Primary);
    });
    // Chosen before open(), so the dialog is already in full-window mode when it appears.
    dialog->set_full_window(true);
    dialog->open();
    return page;
}

const bool dialog_full_registered = register_scene({"dialog-full", build_dialog_full, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
