/*
 * Turns changed store entries into state record frames on the worker's output. The thread body
 * sleeps in the store until something changes, then runs one pass under the output lock; a failed
 * pass ends the process.
 */
#include "vorn-lok/events/writer.hpp"

#include "vorn-ipc/frame.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::events {

namespace log = vorn_platform::logging;

vorn::Status write_changed(EventStore& store, worker::Output& output, const RevisionOf& revision_of) {
    auto guard = output.lock.lock();
    // Taking clears the pending changes, so after a failed write the records left in this loop
    // cannot be fetched from the store again.
    for (auto& [id, state] : store.take_changed()) {
        state.revision = revision_of(id);
        log::trace(kWriterTarget, "lok-worker: state at event {} pushed", state.invalidations);
        auto payload = client::encode_state_record(id, state);
        if (auto written = vorn_ipc::write_frame(*output.writer, client::kStateRecordKind, 0, payload);
            !written)
            return written;
    }
    return {};
}

void event_writer() {
    EventStore& store = event_store();
    auto revision_of = [](std::uint64_t doc) { return worker::revision_of(doc).value_or(0); };
    while (true) {
        store.wait_for_change();
        if (auto pass = write_changed(store, worker::output(), revision_of); !pass) {
            log::warn(kWriterTarget, "lok-worker: event write failed: {}", pass.error().message);
            worker::exit_now(1);
        }
    }
}

}  // namespace vorn_lok::events
