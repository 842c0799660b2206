#pragma once
// The engine loaded into a benchmark's own process, the direct side its figures are set beside, started
// as the worker starts it: the environment spawn_engine gives the worker and the spelling languages the
// worker allows before the engine starts. Without the languages the engine skips its automatic spelling,
// which on a long document is a large part of the load the worker's side pays.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>

#include "vorn-base/error.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/languages.hpp"

namespace vorn_bench {

// The engine is one per process: a second call returns the instance already made.
inline vorn::Result<vorn_lok::ffi::Office> load_direct_office(const std::filesystem::path& profile) {
    for (const char* name : {"SAL_FORCE_HIDPI_SCALING", "SAL_NOLOCK_PROFILE", "SAL_DISABLESKIA"})
        ::setenv(name, "1", 1);
    ::setenv("SAL_LOK_OPTIONS", "sc_print_twips_msgs", 1);
    vorn_lok::worker::allow_dictionary_languages();
    auto lok_dir = vorn_lok::client::find_lok_dir();
    if (!lok_dir) return vorn::fail(lok_dir.error());
    std::error_code ec;
    std::filesystem::create_directories(profile, ec);
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value()));
    auto office = vorn_lok::ffi::load_office(lok_dir->string(), vorn_ipc::file_url(profile));
    // The engine's own thread still runs when the program's statics go at exit, and aborts on what they
    // took with them: the figures are printed by then, so the program ends without running them.
    if (office)
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    return office;
}

}  // namespace vorn_bench
