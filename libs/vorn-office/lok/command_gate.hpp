#pragma once
// The gate of the window's commands: nothing reaches the engine without an open document.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_lok::view {
class LokView;
}

namespace vorn_office::lok {

// Runs a command of the table on the active tab's view. Without an active tab: the refusal toast
// "command.blocked.no_document". A command whose arguments name something by number travels with the
// revision the view last read; the view's immediate refusal becomes the engine-error toast. Later engine
// failures come through the view's notices.
void run_tab_command(OfficeHost& host, std::string_view command, std::span<const std::string> args);

// Queues a command of the table on the view; one whose arguments name something by number travels with the
// revision the view last read, so the engine refuses it as "stale: …" once the document moved on.
vorn::Status queue_view_command(vorn_lok::view::LokView& view, std::string_view command,
                                std::span<const std::string> args);

// The gates of the window's Save, Save As and Close Tab actions.
enum class TabAction : std::uint8_t { Save, SaveAs, CloseTab };
// Runs `act` with the active tab's id; without one, Save and Save As show the refusal and Close Tab does
// nothing.
void gate_tab_action(OfficeHost& host, TabAction action, const std::function<void(std::uint64_t)>& act);

}  // namespace vorn_office::lok
