// Scene "overlays": a page with a confirm dialog over its scrim, and inside the dialog a popover open beside
// its trigger, raised above the dialog.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/overlays/popover.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<QWidget> build_overlays() {
    auto page = document_page(
        "Quarterly report",
        "The page under the scrim: paragraphs of the document stay where they are while a dialog asks.");

    QWidget* root = page.get();
    auto* confirm = new overlays::ConfirmDialog(
        "doc-delete", "Delete the selected rows?", "The 12 rows go at once; undo brings them back.", [] {},
        root);
    confirm->set_danger(true);
    confirm->set_confirm_label("Delete");
    auto* popover = new overlays::Popover("doc-delete-options", "Options…", [](overlays::Popover::Close) {
        auto* panel = new QWidget();
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new primitives::ToneLabel("Delete the rows only", &theme::Palette::fg, 12));
        box->addWidget(new primitives::ToneLabel("Delete the rows and their notes", &theme::Palette::fg, 12));
        box->addWidget(new primitives::ToneLabel("Keep a copy in the bin", &theme::Palette::fg_muted, 12));
        return panel;
    });
    confirm->add_child(popover);
    confirm->open();
    // The popover opens once the page is laid out, so its panel stands by its trigger.
    vorn_qt::clock().after(200ms, popover, [popover] { popover->toggle(); });
    return page;
}

const bool overlays_registered = register_scene({"overlays", build_overlays, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
