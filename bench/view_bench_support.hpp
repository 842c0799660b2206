#pragma once
// What the document view's benchmarks share: a clipboard that holds nothing, milliseconds since a moment,
// and the median, best and worst of the samples as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "vorn-lok/view/lok_view.hpp"

namespace vorn_bench_view {

using Clock = std::chrono::steady_clock;

class NoClipboard : public vorn_lok::client::Clipboard {
  public:
    vorn::Result<vorn_lok::client::ClipboardContent> read() override {
        return vorn_lok::client::ClipboardContent{};
    }
    vorn::Status write(const vorn_lok::client::ClipboardWrite&) override { return {}; }
};

inline double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline void report(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["best_ms"] = samples.front();
    state.counters["worst_ms"] = samples.back();
}

}  // namespace vorn_bench_view
