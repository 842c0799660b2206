/*
 * Records what the engine reports per document and lets other code read it, collect it or block
 * until it changes. Changes are made under the lock and raise an entry's `events` counter when the
 * writer should see them; `wait_for_change` compares that counter with `sent`, and `take_changed`
 * copies the state and levels the two. The waiting methods share one pattern: fix a deadline, look
 * the entry up, test it, sleep, and start again from the lookup. Calls into the engine stay
 * outside the lock, because its callback needs the same lock.
 */
#include "vorn-lok/events/store.hpp"

#include "vorn-base/contract.hpp"
#include "vorn-lok/events/callback.hpp"
#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/worker/resumable.hpp"

namespace vorn_lok::events {

namespace {

constexpr int kA11yFocusChangedType = 62;

using Clock = std::chrono::steady_clock;

}  // namespace

// A return means only that something may have changed: a wake-up for another document, a timeout
// and a spurious wake-up look alike. The lock is free meanwhile, so callers must find their entry
// again and repeat their test.
void EventStore::sleep(vorn::NamedMutex::Guard& guard, std::optional<Clock::time_point> deadline) {
    if (deadline && worker::can_pause()) {
        // A request's wait: the callbacks it waits for come from the engine's loop on this very thread.
        guard.native().unlock();
        // Holding the lock across the pause would block the callbacks on this same thread, and the
        // awaited change could not be stored.
        worker::pause_request(*deadline);
        guard.native().lock();
    } else if (deadline) {
        wait_.wait_until(guard.native(), *deadline);
    } else {
        wait_.wait(guard.native());
    }
    if (lock_.poisoned()) vorn::contract_stop("the events wait was poisoned");
}

void EventStore::register_document(std::uint64_t id, const ffi::Document& doc) {
    Registration* data = nullptr;
    {
        auto guard = lock_.lock();
        DocEntry& entry = entries_[id];
        // Overwriting the whole entry keeps counters and state of an earlier document with this id
        // out of the new one.
        entry = DocEntry{};
        entry.state.cursor_visible = true;
        // Each registration has its own heap allocation, so the pointer given to the engine stays
        // valid when the vector grows.
        registrations_.push_back(std::make_unique<Registration>(Registration{this, id, doc.doc}));
        data = registrations_.back().get();
    }
    // The entry exists by now and the lock is released, so a callback that arrives during these
    // two calls can store its report.
    ffi::initialize_for_rendering(doc);
    ffi::register_document_callback(doc, document_callback, data);
}

void EventStore::unregister_document(std::uint64_t id, const ffi::Document& doc) {
    ffi::register_document_callback(doc, nullptr, nullptr);
    {
        auto guard = lock_.lock();
        // The registration is kept on purpose; a late callback finds its data alive but no entry,
        // and `with_entry` then does nothing.
        entries_.erase(id);
    }
    // Without this, a request waiting on the dropped document would sleep on to its deadline
    // before noticing that the entry is gone.
    wake_all();
}

void EventStore::unregister_all(const std::unordered_map<std::uint64_t, ffi::Document>& docs) {
    for (const auto& [id, doc] : docs) ffi::register_document_callback(doc, nullptr, nullptr);
    {
        auto guard = lock_.lock();
        entries_.clear();
    }
    wake_all();
}

bool EventStore::is_registered(std::uint64_t id) {
    auto guard = lock_.lock();
    return entries_.contains(id);
}

// An unknown id gives 0, the same as a document without invalidations.
std::uint64_t EventStore::invalidation_count(std::uint64_t id) {
    std::uint64_t count = 0;
    with_entry(id, [&](DocEntry& e) { count = e.state.invalidations; });
    return count;
}

void EventStore::set_tile_zoom(std::uint64_t id, std::int32_t tile_pixels, std::int32_t tile_twips) {
    with_entry(id, [&](DocEntry& e) {
        std::pair zoom{tile_pixels, tile_twips};
        // Setting the same pair again leaves both counters alone, so no new record is due.
        if (e.tile_zoom == zoom) return;
        e.tile_zoom = zoom;
        ++e.state.size_changes;
        ++e.state.events;
    });
    wake_all();
}

std::pair<std::int32_t, std::int32_t> EventStore::read_tile_zoom(std::uint64_t id) {
    std::pair<std::int32_t, std::int32_t> zoom{0, 0};
    with_entry(id, [&](DocEntry& e) { zoom = e.tile_zoom; });
    return zoom;
}

void EventStore::seed_focus_paragraph(std::uint64_t id, std::string_view text) {
    with_entry(id, [&](DocEntry& e) {
        // The text takes the same path as a focus report from the engine, so both leave the state
        // in the same form.
        parse::apply_a11y_payload(kA11yFocusChangedType, text, e.state);
        ++e.state.events;
    });
    wake_all();
}

bool EventStore::text_edit_active(std::uint64_t id) {
    bool active = false;
    with_entry(id, [&](DocEntry& e) {
        const DocState& s = e.state;
        active = s.graphic_selection || !s.selection.empty() || (s.cursor_visible && s.cursor);
    });
    return active;
}

std::optional<CommandResult> EventStore::take_command_result(std::uint64_t id) {
    std::optional<CommandResult> result;
    // The exchange empties the slot, so a result is handed out once.
    with_entry(id, [&](DocEntry& e) { result = std::exchange(e.last_result, std::nullopt); });
    return result;
}

void EventStore::clear_command_result(std::uint64_t id) {
    with_entry(id, [](DocEntry& e) { e.last_result.reset(); });
}

std::optional<std::string> EventStore::cell_edit_text(std::uint64_t id) {
    std::optional<std::string> text;
    with_entry(id, [&](DocEntry& e) { text = e.state.edit_text; });
    return text;
}

std::optional<std::string> EventStore::wait_for_state(std::uint64_t id, std::string_view command,
                                                      std::string_view expected, Limit limit) {
    // The deadline is fixed before the loop, so repeated wake-ups for other changes do not
    // lengthen the wait.
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return std::nullopt;
        std::optional<std::string> value;
        auto state = it->second.command_states.find(std::string(command));
        if (state != it->second.command_states.end()) value = state->second;
        // The value is tested before the clock counts, so even a limit of zero looks at the
        // current state once. At the deadline a differing value is returned as well, and the
        // caller has to compare it.
        if ((value && *value == expected) || Clock::now() >= deadline) return value;
        sleep(guard, deadline);
    }
}

std::optional<std::string> EventStore::wait_for_cell_edit_change(std::uint64_t id, std::string_view old,
                                                                 Limit limit) {
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return std::nullopt;
        std::string text = it->second.state.edit_text;
        if (text != old || Clock::now() >= deadline) return text;
        sleep(guard, deadline);
    }
}

bool EventStore::wait_for_crop_mode(std::uint64_t id, Limit limit) {
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        // A missing entry is no reason to stop here, unlike in the other waits: the loop goes on
        // in case the document is registered in time.
        if (it != entries_.end() && it->second.state.crop_mode) return true;
        if (Clock::now() >= deadline) return false;
        sleep(guard, deadline);
    }
}

bool EventStore::wait_for_tools_to_follow_selection(std::uint64_t id, Limit limit) {
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return true;
        const DocEntry& e = it->second;
        // Either a selected object or tools that do not belong to one ends the wait; only the mix
        // of no selection and object tools keeps it going.
        if (e.state.graphic_selection || !parse::is_object_context(e.context)) return true;
        if (Clock::now() >= deadline) return false;
        sleep(guard, deadline);
    }
}

bool EventStore::object_tools_left_within(std::uint64_t id, Limit within) {
    bool recent = false;
    with_entry(id, [&](DocEntry& e) {
        recent = e.object_tools_left && Clock::now() - *e.object_tools_left < within;
    });
    return recent;
}

std::optional<CommandResult> EventStore::wait_for_command_result(std::uint64_t id, std::string_view command,
                                                                 Limit limit) {
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return std::nullopt;
        // The result leaves the slot before its command is checked. When waiting for A with B
        // stored, B is lost to everyone, the next round finds the slot empty, and the loop sleeps
        // until the deadline or a new result.
        if (auto result = std::exchange(it->second.last_result, std::nullopt)) {
            if (result->command == command) return result;
            continue;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        sleep(guard, deadline);
    }
}

bool EventStore::wait_for_graphic_selection(std::uint64_t id, Limit limit) {
    auto deadline = Clock::now() + limit;
    auto guard = lock_.lock();
    while (true) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return false;
        if (it->second.state.graphic_selection) return true;
        if (Clock::now() >= deadline) return false;
        sleep(guard, deadline);
    }
}

void EventStore::wait_for_change() {
    auto guard = lock_.lock();
    while (true) {
        // The lock is held from this scan until the wait begins, so a change cannot slip in
        // between unnoticed. With no entries at all, the sleep has no time limit.
        for (const auto& [id, e] : entries_)
            if (e.state.events > e.sent) return;
        sleep(guard);
    }
}

std::vector<std::pair<std::uint64_t, DocState>> EventStore::take_changed() {
    std::vector<std::pair<std::uint64_t, DocState>> changed;
    auto guard = lock_.lock();
    for (auto& [id, e] : entries_) {
        if (e.state.events <= e.sent) continue;
        // Several changes merge into one record: with `events` at 7 and `sent` at 4, the state is
        // taken once and `sent` becomes 7.
        e.sent = e.state.events;
        // The copy must come before the resets below, as it carries the one-shot fields to the
        // writer. Lasting fields such as the selection and the cursor stay in the entry for later
        // records and waits.
        changed.emplace_back(id, e.state);
        DocState& s = e.state;
        s.invalidate_all = false;
        s.invalid_rects.clear();
        s.state_changes.clear();
        s.closed_dialogs.clear();
        s.context_menu.reset();
        s.notices.clear();
    }
    return changed;
}

EventStore& event_store() {
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race for it.
    static EventStore store;
    return store;
}

}  // namespace vorn_lok::events
