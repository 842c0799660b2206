#pragma once
// The picks of the document's context menu, in menu order, with the catalog key of each label. The names
// are what the log lines print.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn_doc::actions {

enum class ContextPick : std::uint8_t {
    Cut,
    Copy,
    Paste,
    Link,
    Comment,
    ColumnLeft,
    ColumnRight,
    RowAbove,
    RowBelow,
    DeleteRows,
    DeleteColumns,
    DeleteTable,
    Merge,
    SplitColumns,
    SplitRows,
    EvenRows,
    EvenColumns,
    Inline,
    Square,
    TopBottom,
    InFront,
    Front,
    Forward,
    Back,
    Backward,
    Caption,
};

inline constexpr std::size_t kContextPickCount = 26;

std::string_view context_pick_name(ContextPick pick);
std::string_view context_pick_label_key(ContextPick pick);

// The command-table id a pick runs with its argument texts; none for the clipboard and dialog picks.
struct PickCommand {
    std::string_view id;
    std::span<const std::string> args;
};
std::optional<PickCommand> context_pick_command(ContextPick pick);

}  // namespace vorn_doc::actions
