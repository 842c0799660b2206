// A version request's round trip through the real worker, and the handshake of a fresh worker. Both use
// the worker of this build on the installed engine, with a profile in a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;

namespace {

// Made once, on the first call, so every worker of this program starts on the same profile path.
// mkdtemp writes the final name into its argument, hence the mutable string.
fs::path bench_profile() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-client-XXXXXX").string();
        return fs::path(::mkdtemp(tmpl.data())) / "profile";
    }();
    return dir;
}

// Leaves the handshake to the caller, since one benchmark times it. A null return means the state
// is already marked as skipped, so callers just stop.
std::unique_ptr<EngineClient> start(benchmark::State& state) {
    auto lok_dir = find_lok_dir();
    if (!lok_dir) {
        state.SkipWithError(lok_dir.error().message.c_str());
        return nullptr;
    }
    auto client = spawn_engine(*lok_dir, bench_profile());
    if (!client) {
        state.SkipWithError(client.error().message.c_str());
        return nullptr;
    }
    return std::move(*client);
}

void BM_VersionRoundTrip(benchmark::State& state) {
    auto client = start(state);
    if (!client) return;
    if (auto checked = client->handshake(); !checked) {
        state.SkipWithError(checked.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        auto version = client->version_info();
        if (!version) {
            state.SkipWithError(version.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(version->data());
    }
}
BENCHMARK(BM_VersionRoundTrip)->Unit(benchmark::kMicrosecond);

// Only the handshake runs with the timer on; finding the engine and spawning the worker happen
// while it is paused.
void BM_Handshake(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto client = start(state);
        if (!client) break;
        state.ResumeTiming();
        auto checked = client->handshake();
        state.PauseTiming();
        if (!checked) {
            state.SkipWithError(checked.error().message.c_str());
            break;
        }
        // Destroyed while the timer is paused, so that letting go of the worker is not counted.
        client.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise pick it from the timed part alone, blind
// to the cost of each paused spawn.
BENCHMARK(BM_Handshake)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
