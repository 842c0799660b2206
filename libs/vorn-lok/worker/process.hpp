#pragma once
// Process-wide state of the worker, each item set once at start: the output on standard output behind "the
// output lock", the office kept for the callbacks, and the canonical profile folder.
#include <filesystem>
#include <memory>
#include <optional>

#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/io.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_lok::worker {

struct Output {
    vorn::NamedMutex lock{"the output lock"};
    std::unique_ptr<vorn_ipc::Writer> writer;
};

// First setting wins; a later writer is dropped.
void set_output(std::unique_ptr<vorn_ipc::Writer> writer);
// Stops the program with "the output is set" before set_output.
Output& output();

// The office slot: placed before any callback is registered, taken out by teardown.
void put_office(std::unique_ptr<ffi::Office> office);
// The office while it is in the slot; null after teardown took it.
ffi::Office* kept_office();
std::unique_ptr<ffi::Office> take_office();

// First setting wins.
void set_profile_folder(const std::filesystem::path& path);
std::optional<std::filesystem::path> profile_folder();

// Ends the process at once with the status: no exit handlers, no flushing of buffered streams.
[[noreturn]] void exit_now(int status);

}  // namespace vorn_lok::worker
