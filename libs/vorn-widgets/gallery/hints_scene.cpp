// Scene "hints": the editing hints over a document page: the usage of a formula function with two
// signatures, its second parameter marked, and the completion of a typed name with its documentation.
#include <QWidget>

#include "vorn-widgets/editor/completion.hpp"
#include "vorn-widgets/editor/signature_help.hpp"
#include "vorn-widgets/gallery/scenes.hpp"

namespace vorn_widgets::gallery {
namespace {

std::unique_ptr<QWidget> build_hints() {
    auto page =
        document_page("Budget", "The totals below are formulas; the hint shows the function's usage.");
    // The number pairs mark each parameter inside its signature string, counted from 0 with the
    // end left out: in the first one, 6 to 11 covers "range" and 13 to 22 "criterion". Changing a
    // signature's text means counting them again.
    auto* help = new editor::hints::SignatureHelp(
        "formula-usage",
        {{"SUMIF(range; criterion; sum_range)",
          {{6, 11}, {13, 22}, {24, 33}},
          "Totals the cells of sum_range whose cells in range meet the criterion."},
         {"SUMIF(range; criterion)", {{6, 11}, {13, 22}}, std::nullopt}},
        page.get());
    // Parameters count from 0, so 1 marks "criterion", which both signatures have at 13 to 22.
    help->set_active_parameter(1);
    help->set_on_select([](std::size_t) {});
    // The hint is a child of the page but in no layout, so its size and place are set by hand, as
    // for the menu below.
    help->adjustSize();
    help->move(120, 140);

    using editor::hints::CompletionKind;
    auto* completion = new editor::hints::CompletionMenu(
        "formula-names",
        {{"SUMIF", "range; criterion; sum_range", "Totals the cells that meet a criterion.",
          CompletionKind::Function},
         {"SUM", "number1; number2", "Adds all the numbers of a range of cells.", CompletionKind::Function},
         {"SUMSQ", "number1; number2", std::nullopt, CompletionKind::Function},
         {"SUMMARY", std::nullopt, std::nullopt, CompletionKind::Variable},
         {"TRUE", std::nullopt, std::nullopt, CompletionKind::Constant}},
        page.get());
    // Ignoring case, four of the five names begin with "sum"; TRUE does not match.
    completion->set_query("sum");
    completion->set_selected(0);
    completion->set_on_pick([](const editor::hints::CompletionItem&) {});
    completion->adjustSize();
    completion->move(24, 260);
    return page;
}

const bool hints_registered = register_scene({"hints", build_hints, std::chrono::milliseconds(100)});

}  // namespace
}  // namespace vorn_widgets::gallery
