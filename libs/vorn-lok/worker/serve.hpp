#pragma once
// The worker's start and serve loop: the office is loaded, the stdin reader queues request frames as notes,
// and the engine's loop, which owns the main thread, calls the poll callback, which takes them one at a time
// and hands each to the dispatcher.
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/notes.hpp"

namespace vorn_lok::worker {

// The start sequence and the serve loop over standard input and output; returns only with an error.
vorn::Error run_worker(std::string_view install_path, std::string_view profile_folder);

// Makes the notes channel and puts it into the notes slot; gives the sending end for the stdin reader.
// Fails with "the loop is served twice" when the slot is already set.
vorn::Result<NoteSender> open_notes();
// The stdin reader's body: queues every request frame of `input` as a note, raising the pending input first,
// and a Closed note at its clean end. A frame that cannot be read ends the process with status 1.
void stdin_reader(vorn_ipc::Reader& input, NoteSender sender);

// Takes at most one note, waiting per `timeout_us` (0: not at all, below 0: without limit); 1 when a note
// was handled, 0 when none came. A frame is dispatched as a request (see `resumable.hpp`): while one is
// paused, each call resumes it first and later frames wait behind it. The end of input tears down and exits.
// Called again from inside a request's engine calls, it only waits for a wake-up.
int poll_callback(void* data, int timeout_us);
// Queues a wake-up that ends a waiting poll without dispatching anything.
void wake_callback(void* data);
// Whether request frames wait that the poll callback has not taken.
bool any_input_callback(void* data);

}  // namespace vorn_lok::worker
