#pragma once
// The shared vocabulary of the properties pane's widgets: the state text the engine pushed for a `.uno:`
// command read with three markers, and the pane's side of the widgets (its state reader, its command runner
// and its font list).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_office::panel {

// A zero byte, then "mixed": parts of the selection differ.
inline constexpr std::string_view kMixed{"\0mixed", 6};

// None: nothing known yet.
using CommandState = std::optional<std::string>;

enum class StateKind : std::uint8_t { None, Mixed, Disabled, On, Value };
// Each marker compares the whole text: exactly the six bytes of kMixed, "disabled" or "true".
StateKind state_kind(const CommandState& state);

// The pane the widgets belong to; it outlives them.
class PanelContext {
  public:
    virtual ~PanelContext() = default;
    // The active view's state of a ".uno:" command.
    virtual CommandState state(std::string_view uno_command) const = 0;
    // Runs a command-table id on the active view.
    virtual void run(std::string_view id, std::vector<std::string> args) = 0;
    virtual const std::vector<std::string>& fonts() const = 0;
};

// The `.uno:` command the command table gives for an id; an id the table lacks stops the program ("a table
// command"): the panels' ids are fixed when the program is built.
std::string table_command_of(std::string_view id);

}  // namespace vorn_office::panel
