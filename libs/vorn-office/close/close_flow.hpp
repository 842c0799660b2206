#pragma once
// Taking tabs out of the window: a close that asks before unsaved changes go, the chain of closes of a
// window or a quit, and what a closed tab frees (the engine's document, the registry entry, the work folder).
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "vorn-lok/client/doc.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::close {

// "Tab", "Window", "Quit", "none": how the close log line names a scope.
std::string_view scope_name(CloseScope scope);

// The shell's "the quit stopped": set by the app (a quit waiting on the close chain gives up).
void set_quit_stopped_handler(std::function<void()> handler);
void quit_stopped();

// A tab looks saved when the engine does not call it modified, its session is clean and no edit is queued.
bool looks_saved(const DocumentTab& tab);

// Starts a close that may ask.
void request_close_tab(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
// Puts the unsaved-changes dialog into the slot.
void show_unsaved_dialog(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);

// The answers of the unsaved-changes dialog.
void answer_unsaved_save(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
void answer_unsaved_discard(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
void answer_unsaved_cancel(OfficeHost& host);

// Closes the tab without a question and closes its document in the engine.
void close_tab_now(OfficeHost& host, std::uint64_t tab_id);
// Takes the tab out of the window; its handle, or none when no tab has the id.
std::optional<vorn_lok::client::DocHandle> remove_tab(OfficeHost& host, std::uint64_t tab_id);
// Moves a Window or Quit close on to the next tab; with none left the app quits or the window closes.
void continue_close(OfficeHost& host, CloseScope scope);

}  // namespace vorn_office::close
