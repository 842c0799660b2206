#pragma once
// The command table: the app's dotted command ids mapped to LibreOffice `.uno:` commands with typed,
// validated arguments. Both programs compile this same constant data: the window process checks a command
// against it before sending the id with its value texts, the worker resolves the id in its own copy,
// rebuilds the argument JSON and posts the command.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::commands {

// How a value is validated and which JSON "type" it is sent with.
enum class ArgKind : std::uint8_t {
    Text = 0,        // "string": not empty after trimming white space
    SearchText = 1,  // "string": any text, also empty or blank
    FontName = 2,    // "string": not blank; the worker also checks the engine's font list
    Float = 3,       // "float": a plain decimal from 1 to 999 in steps of 0.05
    Integer = 4,     // the record's uno_type: a whole number in min..max
    Boolean = 5,     // "boolean": exactly "true" or "false"
    BorderLine = 6,  // "[]any": takes no value, a constant built from `drawn`
};

// The effect test the worker runs after posting the command.
enum class CommandCheck : std::uint8_t {
    Succeeds = 0,     // the command result reports success
    UndoMoves = 1,    // the undo (or redo) count moves by exactly one
    StateShows = 2,   // the command's state shows the value that was set
    Undoable = 3,     // the undo list gains an entry
    StyleListed = 4,  // the new style is listed among the styles
    CropMode = 5,     // the image enters crop mode
    Reported = 6,     // the engine reports a completion, successful or not
};

struct ArgSpec {
    ArgKind kind = ArgKind::Text;
    std::string_view name{};  // the UNO argument name, the JSON key ("SearchItem.SearchString")
    std::int64_t min = 0;     // Integer: inclusive bounds
    std::int64_t max = 0;
    std::string_view uno_type{};  // Integer: "long", "short", "unsigned short" or "uint32"
    bool drawn = false;           // BorderLine: drawn (true) or removed (false)
};

struct CommandSpec {
    std::string_view id;   // unique, compared byte for byte
    std::string_view uno;  // always begins ".uno:"
    std::span<const ArgSpec> args;
    CommandCheck check = CommandCheck::Undoable;
};

// A command id with its value texts, as a batch carries it.
using CommandCall = std::pair<std::string, std::vector<std::string>>;

// The whole table (256 records) in its fixed group order.
std::span<const CommandSpec> command_table();

// The record whose id equals `id` exactly; invalid input "no command {id}" when there is none.
vorn::Result<const CommandSpec*> find_command(std::string_view id);

// Validates the value texts (one per argument that is not a BorderLine, in table order) and builds the
// compact argument JSON; none ("no arguments") exactly when the record has no arguments at all.
vorn::Result<std::optional<std::string>> build_command_arguments(const CommandSpec& spec,
                                                                 std::span<const std::string> values);

// True when the values name an item by number (a part, an index, a sheet, a row or column bound), so the
// command is valid only at the document revision the number was read at.
bool needs_revision_check(const CommandSpec& spec, std::span<const std::string> values);

// Looks up and validates every command of a batch; the first failure ends it and nothing is kept.
vorn::Result<std::vector<CommandCall>> collect_commands(std::span<const CommandCall> calls);

}  // namespace vorn_lok::commands
