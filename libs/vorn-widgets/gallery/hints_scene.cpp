// Scene "hints": the editing hints over a document page: the usage of a formula function with two
// signatures, its second parameter marked.
#include <QWidget>

#include "vorn-widgets/editor/signature_help.hpp"
#include "vorn-widgets/gallery/scenes.hpp"

namespace vorn_widgets::gallery {
namespace {

std::unique_ptr<QWidget> build_hints() {
    auto page =
        document_page("Budget", "The totals below are formulas; the hint shows the function's usage.");
    auto* help = new editor::hints::SignatureHelp(
        "formula-usage",
        {{"SUMIF(range; criterion; sum_range)",
          {{6, 11}, {13, 22}, {24, 33}},
          "Totals the cells of sum_range whose cells in range meet the criterion."},
         {"SUMIF(range; criterion)", {{6, 11}, {13, 22}}, std::nullopt}},
        page.get());
    help->set_active_parameter(1);
    help->set_on_select([](std::size_t) {});
    help->adjustSize();
    help->move(120, 140);
    return page;
}

const bool registered = register_scene({"hints", build_hints, std::chrono::milliseconds(100)});

}  // namespace
}  // namespace vorn_widgets::gallery
