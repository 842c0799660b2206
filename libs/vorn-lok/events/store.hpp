#pragma once
// The worker's memory of what LibreOfficeKit told it about each open document: one entry per registered
// document behind "the events lock", with "the events wait" as its condition. The document callback writes
// into it, the event writer takes the changed entries' states, and the request handlers read it and wait on
// it. No operation calls into the engine while it holds the lock.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vorn-base/named_mutex.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/events/records.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::events {

inline constexpr std::string_view kTarget = "vorn_lok::events";

using client::DocState;

struct DocEntry {
    DocState state;
    std::uint64_t sent = 0;  // `state.events` at the writer's last snapshot
    std::optional<CommandResult> last_result;
    std::unordered_set<std::uint32_t> closed_windows;
    std::unordered_map<std::uint32_t, std::string> window_titles;
    std::unordered_map<std::string, std::string> command_states;  // the last state per command name
    // The last ".uno:StateWordCount" that counts the whole document: while words are selected the engine
    // pushes the selection's counts under the same name.
    std::optional<std::string> document_word_count;
    std::pair<std::int32_t, std::int32_t> tile_zoom{0, 0};  // tile pixels, tile twips
    std::string context;  // the view's last reported tool context ("Text", "Graphic"), empty until one
    // When the tools last came back from a selected object's (the context left "Graphic", "Frame", ...).
    std::optional<std::chrono::steady_clock::time_point> object_tools_left;
};

class EventStore;

// What a registration hands the engine as the callback's data. The store keeps every one for its own life,
// since the engine may still call with it after the document was unregistered.
struct Registration {
    EventStore* store;
    std::uint64_t id;
    LibreOfficeKitDocument* doc;
};

class EventStore {
  public:
    using Limit = std::chrono::nanoseconds;

    EventStore() = default;
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Makes a fresh entry (replacing one with the id), then prepares the document for painting and
    // registers the document callback.
    void register_document(std::uint64_t id, const ffi::Document& doc);
    // Unregisters the callback, then drops the entry. Wakes.
    void unregister_document(std::uint64_t id, const ffi::Document& doc);
    // Unregisters every open document's callback, then empties the store. Wakes.
    void unregister_all(const std::unordered_map<std::uint64_t, ffi::Document>& docs);
    bool is_registered(std::uint64_t id);

    std::uint64_t invalidation_count(std::uint64_t id);
    // A new pair counts as a size change and as a change of the entry. Wakes.
    void set_tile_zoom(std::uint64_t id, std::int32_t tile_pixels, std::int32_t tile_twips);
    std::pair<std::int32_t, std::int32_t> read_tile_zoom(std::uint64_t id);
    // Applies the focused paragraph as an accessibility focus report and counts a change. Wakes.
    void seed_focus_paragraph(std::uint64_t id, std::string_view text);
    // A graphic selection, a text selection, or a visible cursor with a known rectangle.
    bool text_edit_active(std::uint64_t id);
    std::optional<CommandResult> take_command_result(std::uint64_t id);
    void clear_command_result(std::uint64_t id);
    std::optional<std::string> cell_edit_text(std::uint64_t id);

    // The command's state once it equals `expected`, or as it is at the deadline (none when never
    // reported); none at once for an unknown id.
    std::optional<std::string> wait_for_state(std::uint64_t id, std::string_view command,
                                              std::string_view expected, Limit limit);
    // The edit text once it differs from `old`, or as it is at the deadline; none at once for an unknown id.
    std::optional<std::string> wait_for_cell_edit_change(std::uint64_t id, std::string_view old, Limit limit);
    // Whether crop mode came before the deadline; an unknown id waits the whole limit.
    bool wait_for_crop_mode(std::uint64_t id, Limit limit);
    // Waits while no object is selected but the view's tools are still those of a selected object: the
    // engine switches them on a timer after the selection has gone, and refuses text commands until then.
    // False when the limit passed first; true at once for an unknown id.
    bool wait_for_tools_to_follow_selection(std::uint64_t id, Limit limit);
    // Whether the view's tools came back from a selected object's less than `within` ago.
    bool object_tools_left_within(std::uint64_t id, Limit within);
    // Takes the result reported for `command` once it arrives; a result for another command is dropped,
    // since it answers an earlier post. None at the deadline, or at once for an unknown id.
    std::optional<CommandResult> wait_for_command_result(std::uint64_t id, std::string_view command,
                                                         Limit limit);
    // Whether the document holds a graphic selection before the deadline; no at once for an unknown id.
    bool wait_for_graphic_selection(std::uint64_t id, Limit limit);

    // Sleeps until some entry has changes not yet taken.
    void wait_for_change();
    // Every changed entry's state, resetting its one-shot fields, in map order.
    std::vector<std::pair<std::uint64_t, DocState>> take_changed();

    // Runs `apply` on the id's entry under the lock; false (and `apply` not run) when there is none.
    template <class Apply>
    bool with_entry(std::uint64_t id, Apply&& apply) {
        auto guard = lock_.lock();
        auto it = entries_.find(id);
        if (it == entries_.end()) return false;
        apply(it->second);
        return true;
    }
    // Wakes every waiter on "the events wait".
    void wake_all() { wait_.notify_all(); }

  private:
    // Waits on "the events wait" under `guard` until the deadline (none: without limit).
    void sleep(vorn::NamedMutex::Guard& guard,
               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    vorn::NamedMutex lock_{"the events lock"};
    std::condition_variable wait_;
    std::unordered_map<std::uint64_t, DocEntry> entries_;
    std::vector<std::unique_ptr<Registration>> registrations_;
};

// The worker's one store.
EventStore& event_store();

}  // namespace vorn_lok::events
