/*
 * Fills and places the popup beside the cell cursor from the view's pushed state. `show_for` picks
 * one child, the function list before the usage, hides the other and sizes the popup to the chosen
 * one. A pick travels back to the view as a row index, for the view that `show_for` last recorded.
 */
#include "vorn-lok/view/hints.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/primitives/panel.hpp"

namespace vorn_lok::view {

FormulaHints::FormulaHints(QWidget* parent)
    : QWidget(parent), functions_(new hints::CompletionMenu("lok-view-functions", {}, this)) {
    vorn_qt::ids::set_id(this, "lok-view-hints");
    functions_->set_on_pick([this](const hints::CompletionItem& picked) {
        // The guarded pointer is null before the first `show_for` and again once the view is
        // destroyed.
        if (!view_) return;
        const std::vector<hints::CompletionRow>& rows = functions_->rows();
        // The menu reports an item, but the view wants its row. The first row equal to the item
        // counts, and an item no longer among the rows is passed on as none.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const hints::CompletionRow& r) { return r.item == picked; });
        on_completion_picked(
            *view_, row == rows.end() ? std::nullopt : std::optional<std::size_t>(row - rows.begin()));
    });
    functions_->hide();
    hide();
}

void FormulaHints::show_for(LokView& view, QPoint corner) {
    view_ = &view;
    QWidget* shown = nullptr;
    if (!view.shown.functions.empty()) {
        std::vector<hints::CompletionItem> items;
        for (hints::CompletionRow& row : completion_rows(view.shown.functions))
            items.push_back(std::move(row.item));
        functions_->set_items(std::move(items));
        functions_->set_selected(view.completion_index);
        shown = functions_;
    } else if (std::optional<hints::Signature> signature = parse_function_usage(view.shown.formula_usage)) {
        // The engine describes one signature at a time: no paging to ask for.
        if (!usage_) {
            usage_ = new hints::SignatureHelp("lok-view-usage", {std::move(*signature)}, this);
        } else {
            usage_->set_signatures({std::move(*signature)});
        }
        shown = usage_;
    }
    if (!shown) {
        hide();
        return;
    }
    // `usage_` stays null until a usage has been shown, hence the null test.
    for (QWidget* other : {static_cast<QWidget*>(functions_), static_cast<QWidget*>(usage_)})
        if (other && other != shown) other->hide();
    shown->adjustSize();
    shown->move(0, 0);
    shown->show();
    // The size is read after `adjustSize`, so the popup follows the new content and not that of
    // the last call.
    setFixedSize(shown->size());
    // The surface, not the room around it for its shadow, starts at the corner.
    const QMargins room = vorn_widgets::primitives::Panel::shadow_room();
    move(corner - QPoint(room.left(), room.top()));
    show();
    raise();
}

}  // namespace vorn_lok::view
