#pragma once
// The side panes read the engine off the UI thread, but never while the document view still has queued
// input, nor again at a revision they already read. These handlers connect the panes to the state changes
// and errors of the active tab's view; the panes own the state and the reads.
#include <cstdint>
#include <functional>
#include <string>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::panel {

// What the properties pane offers the feed.
class PropsFeed {
  public:
    virtual ~PropsFeed() = default;
    // The wait flag: a read waits for the view's queued input.
    virtual bool waiting_for_input() const = 0;
    virtual void set_waiting_for_input(bool waiting) = 0;
    // Starts the pending style-list read, if one is pending.
    virtual void start_pending_read() = 0;
    // The cached field values, and the page-size fields, from the view's current command states.
    virtual void sync_cached_states(const vorn_lok::view::LokView& view) = 0;
    virtual void sync_page_size(const vorn_lok::view::LokView& view) = 0;
    // Forgets the cached values and drops the pending read with its buffers.
    virtual void forget_reads() = 0;
    virtual void redraw() = 0;
};

void props_view_changed(PropsFeed& pane, const vorn_lok::view::LokView& view);
void props_view_error(PropsFeed& pane);
// After commands were queued through the command gate: the next read waits for them.
void props_wait_for_input(PropsFeed& pane);

// The review pane's read bookkeeping.
struct ReviewReads {
    enum class State : std::uint8_t { Never = 0, Known = 1, Inactive = 2 };
    State state = State::Never;
    std::uint64_t revision = 0;  // of the last read
    bool in_flight = false;
};

// Starts `read` when the pane is active, idle and the view's revision moved since its last read.
void review_view_changed(ReviewReads& reads, const vorn_lok::view::LokView& view,
                         const std::function<void()>& read);

// An engine error reported by one of the window's panes.
void pane_engine_error(OfficeHost& host, const std::string& error);

}  // namespace vorn_office::panel
