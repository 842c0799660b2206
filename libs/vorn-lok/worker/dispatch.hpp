#pragma once
// Runs one request frame on the main thread and writes exactly one reply with the request's id, all under
// "the output lock", so that no pushed record falls between a request and its reply.
#include <cstdint>
#include <span>

#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

void dispatch_request(const ffi::Office& office, std::uint8_t kind, std::uint64_t id,
                      std::span<const std::uint8_t> payload);

}  // namespace vorn_lok::worker
