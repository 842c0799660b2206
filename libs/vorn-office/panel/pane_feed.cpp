/*
 * Decides on a view change whether a pane may read: the properties pane waits until the view has
 * applied as many inputs as were queued, the review pane is held back by its state, last revision
 * and in-flight flag.
 */
#include "vorn-office/panel/pane_feed.hpp"

#include "vorn-office/lib/toasts.hpp"

namespace vorn_office::panel {

using vorn_lok::view::LokView;

void props_view_changed(PropsFeed& pane, const LokView& view) {
    if (pane.waiting_for_input() && view.inputs_applied >= view.inputs_queued) {
        // Lowered before the read starts, so later view changes do not start it again.
        pane.set_waiting_for_input(false);
        pane.start_pending_read();
    }
    pane.sync_cached_states(view);
    pane.sync_page_size(view);
    pane.redraw();
}

void props_view_error(PropsFeed& pane) { pane.forget_reads(); }

void props_wait_for_input(PropsFeed& pane) {
    pane.set_waiting_for_input(true);
    pane.redraw();
}

void review_view_changed(ReviewReads& reads, const LokView& view, const std::function<void()>& read) {
    if (reads.state == ReviewReads::State::Inactive || reads.in_flight) return;
    std::uint64_t revision = view.revision;
    if (reads.state == ReviewReads::State::Known && revision == reads.revision) return;
    reads.state = ReviewReads::State::Known;
    reads.revision = revision;
    // Set before the call, so a view change arriving during the read returns early.
    reads.in_flight = true;
    read();
}

void pane_engine_error(OfficeHost& host, const std::string& error) { show_engine_error_toast(host, error); }

}  // namespace vorn_office::panel
