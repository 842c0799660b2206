#pragma once
// What the office benchmarks share: one folder with the long document in flat ODF and as DOCX, the window
// side (a worker behind the worker lock and a bound test host), the direct side (the engine loaded into this
// process), and the median, best and worst of the samples as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "event_wait.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-office/tests/office_test_host.hpp"

namespace vorn_bench_office {

using Clock = std::chrono::steady_clock;

// Holds long.fodt (1600 paragraphs, about 100 pages) and long.docx, written by the worker.
const std::filesystem::path& bench_folder();

double ms_since(Clock::time_point t0);
void report(benchmark::State& state, std::vector<double> samples);

using vorn_bench::run_until;

struct WindowSide {
    std::shared_ptr<vorn_lok::client::WorkerLock> lock;
    std::unique_ptr<vorn_office::testing::OfficeTestHost> host;
    std::string error;  // why there is no host
};
// Made at the first call: the worker started and checked, long.docx written, a bound host over the worker.
WindowSide& window_side();

struct DirectSide {
    std::unique_ptr<vorn_lok::ffi::Office> office;
    std::string error;
};
// The engine in this process with the worker's environment, so both sides work alike.
DirectSide& direct_side();

}  // namespace vorn_bench_office
