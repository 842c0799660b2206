#pragma once
// The worker's start and serve loop: the office is loaded, the stdin reader queues request frames as notes,
// and the main thread takes them one at a time and hands each to the dispatcher.
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

// The start sequence and the serve loop over standard input and output; returns only with an error.
vorn::Error run_worker(std::string_view install_path, std::string_view profile_folder);

// Takes at most one note, waiting per `timeout_us` (0: not at all, below 0: without limit); 1 when a note
// was handled, 0 when none came. A frame is dispatched; the end of input tears down and exits.
int poll_callback(void* data, int timeout_us);
// Queues a wake-up that ends a waiting poll without dispatching anything.
void wake_callback(void* data);
// Whether request frames wait that the poll callback has not taken.
bool any_input_callback(void* data);

}  // namespace vorn_lok::worker
