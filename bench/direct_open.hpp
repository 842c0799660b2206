#pragma once
// A document opened directly in this process to its first tile, the figure the window side's opens are set
// beside: the load, the rendering set-up, with `repaginate` the layout of every page that the worker's open
// does (".uno:Repaginate"), and one 256 × 256 tile. The document is destroyed afterwards.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/ffi.hpp"

namespace vorn_bench {

// The milliseconds from the load to the painted tile, or the load's error.
inline vorn::Result<double> direct_open_to_first_tile(const vorn_lok::ffi::Office& office,
                                                      const std::filesystem::path& path, bool repaginate) {
    std::vector<std::uint8_t> buffer(256 * 256 * 4);
    const auto t0 = std::chrono::steady_clock::now();
    auto doc = vorn_lok::ffi::load_with_options(office, vorn_ipc::file_url(path),
                                                "Language=en-US,DeviceFormFactor=desktop");
    if (!doc) return vorn::fail(doc.error());
    vorn_lok::ffi::initialize_for_rendering(*doc);
    if (repaginate) (void)vorn_lok::ffi::post_uno_command(*doc, ".uno:Repaginate", std::nullopt, false);
    vorn_lok::ffi::paint_tile(*doc, buffer, 256, 256, 0, 0, 3840, 3840);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    vorn_lok::ffi::destroy_document(*doc);
    return ms;
}

// One sample per iteration of the state, each also its manual time; none when an open failed (the state is
// then skipped with the error).
inline std::optional<std::vector<double>> time_direct_opens(benchmark::State& state,
                                                            const vorn_lok::ffi::Office& office,
                                                            const std::filesystem::path& path,
                                                            bool repaginate) {
    std::vector<double> samples;
    for (auto _ : state) {
        auto ms = direct_open_to_first_tile(office, path, repaginate);
        if (!ms) {
            state.SkipWithError(ms.error().message.c_str());
            return std::nullopt;
        }
        samples.push_back(*ms);
        state.SetIterationTime(*ms / 1000);
    }
    return samples;
}

}  // namespace vorn_bench
