/*
 * Turns the menu that the engine offered into a menu model whose rows run document commands. The
 * kind picks a fixed table of rows, and each pick in it becomes a row dimmed or enabled by the
 * flag of its engine command. Spelling rows go in front, and only when the engine sent a
 * suggestion list. Nothing runs while the menu is built: every handler keeps a weak pointer to the
 * window and checks it when the row is chosen.
 */
#include "vorn-doc/menu/spelling_menu.hpp"

#include <QPointer>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "vorn-base/contract.hpp"
#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::menu {

namespace {

using actions::ContextPick;
using vorn_lok::values::EngineMenu;
using vorn_lok::values::MenuKind;
using vorn_widgets::menus::model::Menu;
using vorn_widgets::menus::model::Row;
using vorn_widgets::menus::model::Submenu;
using vorn_widgets::primitives::IconName;

// Indexed by the pick's value.
constexpr std::array<std::string_view, actions::kContextPickCount> kEngineCommands{{
    ".uno:Cut",
    ".uno:Copy",
    ".uno:Paste",
    ".uno:InsertHyperlink",
    ".uno:InsertAnnotation",
    ".uno:InsertColumnsBefore",
    ".uno:InsertColumnsAfter",
    ".uno:InsertRowsBefore",
    ".uno:InsertRowsAfter",
    ".uno:DeleteRows",
    ".uno:DeleteColumns",
    ".uno:DeleteTable",
    ".uno:MergeCells",
    ".uno:SplitCell",
    ".uno:SplitCell",
    ".uno:DistributeRows",
    ".uno:DistributeColumns",
    ".uno:SetAnchorToChar",
    ".uno:WrapOn",
    ".uno:WrapOff",
    ".uno:WrapThrough",
    ".uno:BringToFront",
    ".uno:ObjectForwardOne",
    ".uno:SendToBack",
    ".uno:ObjectBackOne",
    ".uno:InsertCaptionDialog",
}};

// A row of the kind's part of the menu: a separator, one pick, or a submenu of picks.
struct Separator {};
struct Group {
    // A view without ownership: the tables below fill it from string literals, which outlive every
    // menu.
    std::string_view label_key;
    std::vector<ContextPick> picks;
};
using KindRow = std::variant<Separator, ContextPick, Group>;

// The tables are built once, on first use, and live until the program ends, so the caller may hold
// the reference. A new kind needs both a table and a case here, otherwise it reaches the stop in
// the default branch.
const std::vector<KindRow>& kind_rows(MenuKind kind) {
    using enum ContextPick;
    static const std::vector<KindRow> text{Separator{}, Link, Comment};
    static const std::vector<KindRow> table{
        Separator{},
        Group{"doc.menu.insert", {ColumnLeft, ColumnRight, RowAbove, RowBelow}},
        Group{"doc.menu.delete", {DeleteRows, DeleteColumns, DeleteTable}},
        Merge,
        Group{"doc.menu.split", {SplitColumns, SplitRows}},
        EvenRows,
        EvenColumns,
        Separator{},
        Link,
        Comment,
    };
    static const std::vector<KindRow> frame{
        Separator{},
        Group{"doc.menu.wrap", {Inline, Square, TopBottom, InFront}},
        Group{"office.menu.front", {Front, Forward}},
        Group{"office.menu.back", {Back, Backward}},
        Separator{},
        Caption,
        Comment,
    };
    switch (kind) {
        case MenuKind::Text:
            return text;
        case MenuKind::Table:
            return table;
        case MenuKind::Frame:
            return frame;
        default:
            vorn::contract_stop("internal error: entered unreachable code: offer_menu refuses them");
    }
}

std::string text(std::string_view key) { return vorn_ui::i18n::i18n_text(key).toStdString(); }

// Runs a spelling command of the table on the word that was right-clicked, unless the window is gone. The
// engine applies it to the word at the cursor, and its right click does not always take the cursor there
// (seen right after a click elsewhere, on a busy machine): the suggestion then did nothing. A click at the
// same place first puts the cursor in that word.
Row spelling_row(std::string label, docs::Docs& docs, std::string id, std::vector<std::string> args,
                 std::optional<vorn_lok::view::ViewPoint> click) {
    Row row(std::move(label));
    row.set_handler(
        [weak = QPointer<docs::Docs>(&docs), id = std::move(id), args = std::move(args), click](QWidget*) {
            if (!weak) return;
            // Looked up when the row is chosen, so click and command go to the tab active then.
            // With no tab, view or click position, the command still runs, on the word at the
            // cursor.
            vorn_office::DocumentTab* tab = vorn_office::active_tab(weak->office());
            if (click && tab && tab->view) {
                vorn_lok::view::on_mouse_down(*tab->view, *click, Qt::LeftButton, 1, Qt::NoModifier);
                vorn_lok::view::on_mouse_up(*tab->view, *click, Qt::LeftButton, 1, Qt::NoModifier);
            }
            // Must follow the click, which moves the cursor that the command acts on.
            actions::run_doc_command(*weak, id, args);
        });
    return row;
}

// Suggestion rows come first and in the engine's order, so suggestion 0 is row 0 of the menu; the
// engine test finds its row by that index. A row shows the suggestion's text but passes its word
// to the command.
void add_spelling(Menu& menu, docs::Docs& docs, const std::vector<vorn_lok::values::Suggestion>& suggestions,
                  std::optional<vorn_lok::view::ViewPoint> click) {
    // The engine's labels are shown as it gave them, untranslated.
    for (const auto& suggestion : suggestions)
        menu.item(spelling_row(suggestion.text, docs, "spell.apply", {suggestion.word}, click));
    // An empty list still gets a section: a dimmed row saying so, then the row that ignores the
    // word.
    if (suggestions.empty()) menu.item(Row(text("doc.spell.none")).set_unavailable(true));
    menu.item(spelling_row(text("doc.spell.ignore_all"), docs, "spell.ignore_all", {"Spelling"}, click));
    menu.separator();
}

}  // namespace

// The pick's value is used as an index without a check, so the table must keep the order of the
// enum. Two entries name the same split command, so one engine flag governs both picks.
std::string_view pick_engine_command(ContextPick pick) {
    return kEngineCommands[static_cast<std::size_t>(pick)];
}

Row context_pick_item(docs::Docs& docs, const EngineMenu& offered, ContextPick pick) {
    Row row(text(actions::context_pick_label_key(pick)));
    row.set_unavailable(!offered.command_flag(pick_engine_command(pick)));
    row.set_handler([weak = QPointer<docs::Docs>(&docs), pick](QWidget*) {
        if (weak) actions::run_context_command(*weak, pick);
    });
    return row;
}

Menu spelling_menu(docs::Docs& docs, const EngineMenu& offered,
                   std::optional<vorn_lok::view::ViewPoint> click) {
    // Fetched before anything is built, so a kind without a table stops here.
    const auto& rows = kind_rows(offered.kind);
    Menu menu;
    // A missing list adds no spelling section, unlike an empty one.
    if (offered.suggestions) add_spelling(menu, docs, *offered.suggestions, click);
    menu.buttons({
        context_pick_item(docs, offered, ContextPick::Cut).set_icon(IconName::Scissors),
        context_pick_item(docs, offered, ContextPick::Copy).set_icon(IconName::Copy),
        context_pick_item(docs, offered, ContextPick::Paste).set_icon(IconName::Clipboard),
    });
    for (const KindRow& row : rows) {
        if (std::holds_alternative<Separator>(row)) {
            menu.separator();
        } else if (const auto* pick = std::get_if<ContextPick>(&row)) {
            menu.item(context_pick_item(docs, offered, *pick));
        } else {
            const Group& group = std::get<Group>(row);
            Menu sub;
            bool any = false;
            for (ContextPick p : group.picks) {
                Row item = context_pick_item(docs, offered, p);
                // Read before the item is moved into the submenu. One enabled pick is enough: if
                // only the first of three delete picks is enabled, any becomes true there and
                // stays true, and the submenu can be opened with two dimmed rows. With none
                // enabled, the submenu's own row is dimmed.
                any = any || !item.unavailable;
                sub.item(std::move(item));
            }
            menu.item(Row(text(group.label_key)).set_kind(Submenu{std::move(sub)}).set_unavailable(!any));
        }
    }
    return menu;
}

}  // namespace vorn_doc::menu
