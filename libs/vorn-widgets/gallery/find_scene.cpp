// Scene "find": a document page with the find-and-replace bar at its top right: a query with its second of
// three matches current, match case on, and the replace row open with a replacement typed.
#include <QWidget>

#include "vorn-widgets/editor/find.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"

namespace vorn_widgets::gallery {
namespace {

std::unique_ptr<QWidget> build_find() {
    auto page = document_page("Quarterly report",
                              "Revenue grew in every region; the report lists each region's revenue and the "
                              "revenue forecast for the next quarter.");
    auto* query = new forms::text::TextInput();
    query->set_text("revenue");
    auto* bar = new editor::find::FindWidget("doc-find", query, 1, 3, page.get());
    auto* replacement = new forms::text::TextInput();
    replacement->set_text("income");
    bar->set_replacement(replacement);
    bar->set_options({.case_ = true});
    bar->set_on_options([](editor::find::FindOptions) {});
    bar->set_on_fold([](bool) {});
    bar->set_on_close([] {});
    bar->adjustSize();
    bar->move(page->width() - bar->width() - 8, 8);
    query->setFocus();
    return page;
}

const bool find_registered = register_scene({"find", build_find, std::chrono::milliseconds(100)});

}  // namespace
}  // namespace vorn_widgets::gallery
