/*
 * Keeps owning raw pointers in atomics, handed over from unique_ptrs, so readers need no lock and
 * no static destructor frees the output or the office at exit.
 */
#include "vorn-lok/worker/process.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "vorn-base/contract.hpp"

namespace vorn_lok::worker {

namespace {
std::atomic<Output*> g_output{nullptr};
std::atomic<ffi::Office*> g_office{nullptr};
std::once_flag g_profile_once;
std::optional<std::filesystem::path> g_profile;
}  // namespace

void set_output(std::unique_ptr<vorn_ipc::Writer> writer) {
    auto out = std::make_unique<Output>();
    out->writer = std::move(writer);
    Output* expected = nullptr;
    // Ownership is let go only once the slot has taken the pointer; a losing call still frees its
    // own Output. Nothing clears the slot, so references from output() stay valid.
    if (g_output.compare_exchange_strong(expected, out.get())) out.release();
}

Output& output() {
    Output* out = g_output.load();
    if (!out) vorn::contract_stop("the output is set");
    return *out;
}

// The exchange hands back the previous office, or null, which delete ignores.
void put_office(std::unique_ptr<ffi::Office> office) { delete g_office.exchange(office.release()); }

ffi::Office* kept_office() { return g_office.load(); }

std::unique_ptr<ffi::Office> take_office() {
    // Emptying the slot and reading it are one step, so two callers can't both own the office.
    return std::unique_ptr<ffi::Office>(g_office.exchange(nullptr));
}

void set_profile_folder(const std::filesystem::path& path) {
    std::call_once(g_profile_once, [&] { g_profile = path; });
}

std::optional<std::filesystem::path> profile_folder() {
    // Written once before the serve loop starts; only the main thread reads it afterwards.
    return g_profile;
}

void exit_now(int status) { ::_exit(status); }

}  // namespace vorn_lok::worker
