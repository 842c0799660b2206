// Saving a 100-page DOCX in place through the office layer's save flow (the engine's copy in the work
// folder, read back, written atomically over the user's file after the disk check), beside the same save
// done directly in this process through LibreOfficeKit. Medians are reported as the `median_ms` counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flat_text.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/lib.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;
using Clock = std::chrono::steady_clock;

namespace {

using vorn_bench::flat_text;

const fs::path& bench_folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-office-save-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(bench_folder(), ec);
        });
        std::ofstream(d / "long.fodt") << flat_text(1600);
        fs::create_directories(d / "work");
        return d;
    }();
    return dir;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void report(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["best_ms"] = samples.front();
    state.counters["worst_ms"] = samples.back();
}

template <class F>
bool run_until(F done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The window side: a worker behind the worker lock and a bound host with the long DOCX open in a tab.
struct FlowSide {
    std::shared_ptr<WorkerLock> lock;
    std::unique_ptr<vorn_office::testing::OfficeTestHost> host;
    std::string error;
};

FlowSide& flow_side() {
    static FlowSide side = [] {
        FlowSide s;
        auto lok_dir = find_lok_dir();
        if (!lok_dir) return FlowSide{nullptr, nullptr, lok_dir.error().message};
        auto client = spawn_engine(*lok_dir, bench_folder() / "worker-profile");
        if (!client) return FlowSide{nullptr, nullptr, client.error().message};
        if (auto checked = (*client)->handshake(); !checked)
            return FlowSide{nullptr, nullptr, checked.error().message};
        s.lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
        EngineClient& c = *s.lock->unguarded();  // nothing else uses it yet
        auto h = c.open(vorn_ipc::file_url(bench_folder() / "long.fodt"));
        if (!h) return FlowSide{nullptr, nullptr, h.error().message};
        if (auto saved = h->save_as(c, vorn_ipc::file_url(bench_folder() / "long.docx"), "docx"); !saved)
            return FlowSide{nullptr, nullptr, saved.error().message};
        (void)h->close(c);
        fs::copy_file(bench_folder() / "long.docx", bench_folder() / "direct.docx");
        s.host = std::make_unique<vorn_office::testing::OfficeTestHost>(s.lock, bench_folder() / "work");
        s.host->bind();
        vorn_office::open::open_path(*s.host, bench_folder() / "long.docx", "");
        if (!run_until([&] { return !s.host->office().tabs.empty(); }))
            return FlowSide{nullptr, nullptr, "the long DOCX did not open"};
        return s;
    }();
    return side;
}

void LongDocxSaveThroughFlow(benchmark::State& state) {
    FlowSide& side = flow_side();
    if (!side.host) return state.SkipWithError(side.error.c_str());
    auto& office = side.host->office();
    const std::uint64_t id = office.tabs.front().id;
    std::vector<double> samples;
    for (auto _ : state) {
        auto t0 = Clock::now();
        vorn_office::save::save_tab(*side.host, id, vorn_office::CloseScope::None);
        if (!run_until([&] { return !vorn_office::find_tab(office, id)->saving; }))
            return state.SkipWithError("the save did not end");
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (vorn_office::find_tab(office, id)->session.status() != vorn_files::session::SessionStatus::Saved)
            return state.SkipWithError("the save failed");
    }
    report(state, samples);
}
BENCHMARK(LongDocxSaveThroughFlow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongDocxSaveDirect(benchmark::State& state) {
    if (!flow_side().host) return state.SkipWithError(flow_side().error.c_str());  // it writes the DOCX
    for (const char* name : {"SAL_FORCE_HIDPI_SCALING", "SAL_NOLOCK_PROFILE", "SAL_DISABLESKIA"})
        ::setenv(name, "1", 1);
    auto lok_dir = find_lok_dir();
    if (!lok_dir) return state.SkipWithError(lok_dir.error().message.c_str());
    fs::create_directories(bench_folder() / "direct-profile");
    static auto office =
        vorn_lok::ffi::load_office(lok_dir->string(), vorn_ipc::file_url(bench_folder() / "direct-profile"));
    if (!office) return state.SkipWithError(office.error().message.c_str());
    const std::string url = vorn_ipc::file_url(bench_folder() / "direct.docx");
    auto doc = vorn_lok::ffi::load_with_options(*office, url, "Language=en-US,DeviceFormFactor=desktop");
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
    std::vector<double> samples;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (auto saved = vorn_lok::ffi::save_as(*doc, url, "docx", ""); !saved)
            return state.SkipWithError(saved.error().message.c_str());
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    vorn_lok::ffi::destroy_document(*doc);
    report(state, samples);
}
BENCHMARK(LongDocxSaveDirect)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
    if (auto started = vorn_widgets::init(); !started) {
        fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
