#pragma once
// The event writer: the worker thread that pushes one state record (kind 13, id 0) per changed document to
// standard output. It takes its snapshot only under "the output lock", which the dispatcher holds for a
// whole request, so a record always follows the reply of the request whose effects it shows.
#include <cstdint>
#include <functional>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/process.hpp"

namespace vorn_lok::events {

inline constexpr std::string_view kWriterTarget = "vorn_lok::worker::events";

// The document's current revision, 0 when it has none.
using RevisionOf = std::function<std::uint64_t(std::uint64_t doc)>;

// One pass after a change: under the output lock, takes the changed documents and writes a record for each,
// flushing after every record. A write failure or a record over the frame cap ends the pass with its error.
vorn::Status write_changed(EventStore& store, worker::Output& output, const RevisionOf& revision_of);

// The thread body over the worker's store, output and revisions; never returns. A failed pass logs
// "lok-worker: event write failed: {}" and ends the process with status 1.
[[noreturn]] void event_writer();

}  // namespace vorn_lok::events
