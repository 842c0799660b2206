/*
 * Looks up the name, the label key and the engine command of a context menu pick in one constant
 * table, with one row per pick. The three public functions read the same row, so a pick's log
 * name, label and command stay together. Only the two splits need more than their row, because
 * they share a command and differ in its arguments.
 */
#include "vorn-doc/actions/context_pick.hpp"

#include <array>

namespace vorn_doc::actions {

namespace {

struct PickRow {
    std::string_view name;
    std::string_view label_key;
    std::string_view command;  // empty: the pick is not a table command
};

// Indexed by the pick's value.
constexpr std::array<PickRow, kContextPickCount> kPicks{{
    {"Cut", "office.menu.cut", ""},
    {"Copy", "office.menu.copy", ""},
    {"Paste", "office.menu.paste", ""},
    {"Link", "doc.menu.link", ""},
    {"Comment", "doc.menu.comment", ""},
    {"ColumnLeft", "doc.menu.column_left", "table.column_left"},
    {"ColumnRight", "doc.menu.column_right", "table.column_right"},
    {"RowAbove", "doc.menu.row_above", "table.row_above"},
    {"RowBelow", "doc.menu.row_below", "table.row_below"},
    {"DeleteRows", "doc.menu.delete_rows", "table.delete_rows"},
    {"DeleteColumns", "doc.menu.delete_columns", "table.delete_columns"},
    {"DeleteTable", "doc.menu.delete_table", "table.delete"},
    {"Merge", "doc.menu.merge", "table.merge"},
    {"SplitColumns", "doc.menu.split_columns", "table.split"},
    {"SplitRows", "doc.menu.split_rows", "table.split"},
    {"EvenRows", "doc.menu.even_rows", "table.even_rows"},
    {"EvenColumns", "doc.menu.even_columns", "table.even_columns"},
    {"Inline", "doc.menu.inline", "image.anchor_as_char"},
    {"Square", "doc.menu.square", "image.wrap_on"},
    {"TopBottom", "doc.menu.top_bottom", "image.wrap_off"},
    {"InFront", "doc.menu.in_front", "image.wrap_through"},
    {"Front", "office.menu.front", "image.front"},
    {"Forward", "office.menu.forward", "image.forward"},
    {"Back", "office.menu.back", "image.back"},
    {"Backward", "office.menu.backward", "image.backward"},
    {"Caption", "doc.menu.caption", ""},
}};

// A split makes two cells: side by side (not horizontal) for columns, stacked for rows.
const std::string kSplitColumns[] = {"2", "false"};
const std::string kSplitRows[] = {"2", "true"};

// The index is not checked, so the rows must keep the order of the enum. A row out of place would
// give a pick another one's label and command.
const PickRow& row(ContextPick pick) { return kPicks[static_cast<std::size_t>(pick)]; }

}  // namespace

std::string_view context_pick_name(ContextPick pick) { return row(pick).name; }

std::string_view context_pick_label_key(ContextPick pick) { return row(pick).label_key; }

std::optional<PickCommand> context_pick_command(ContextPick pick) {
    const PickRow& r = row(pick);
    // Clipboard and dialog picks have no command, which tells the caller to handle them itself.
    if (r.command.empty()) return std::nullopt;
    // The row holds just "table.split", so the pick decides the arguments: SplitColumns gives "2",
    // "false" and SplitRows gives "2", "true".
    if (pick == ContextPick::SplitColumns) return PickCommand{r.command, kSplitColumns};
    if (pick == ContextPick::SplitRows) return PickCommand{r.command, kSplitRows};
    return PickCommand{r.command, {}};
}

}  // namespace vorn_doc::actions
