#pragma once
// Input requests: keys, text input, mouse, graphic selection and the step to another part. Each handler
// refuses the few values the engine must not see and forwards the event; none waits for the document.
#include <cstdint>
#include <optional>
#include <string>

#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kInputTarget = "vorn_lok::worker::input";

// The refusal of a key that would close the engine's frame (Ctrl+Q, Ctrl+W, Ctrl+F4), else none.
std::optional<std::string> frame_closing_key(std::int64_t key_code);

// The part a step lands on: clamped to 0 and the last part (0 when the count is below 2).
int step_target(int current, int count, std::int64_t step);

Reply post_key(const ffi::Office& office, Payload payload);               // 11
Reply post_text_input(const ffi::Office& office, Payload payload);        // 15
Reply post_mouse(const ffi::Office& office, Payload payload);             // 8
Reply set_graphic_selection(const ffi::Office& office, Payload payload);  // 21
Reply step_part(const ffi::Office& office, Payload payload);              // 36

}  // namespace vorn_lok::worker
