// A click in the properties pane to the engine's state pushed back, on the real worker: the pane runs a
// command on a selected word (the view's input queue, the lane, the worker's command and its check) and the
// time ends when the pane reads the new state and the view has no input left, so the control is steady.
// The bold toggle and the font size alternate between two values, so the document stays the same. Medians
// of the samples are reported as the `median_ms` counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "event_wait.hpp"
#include "kit_bench_main.hpp"
#include "view_bench_support.hpp"
#include "vorn-doc/props/props.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/tile_key.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;
using namespace vorn_lok::view;
using namespace vorn_bench_view;
using vorn_doc::props::Props;

namespace {

constexpr int kSamples = 40;

using vorn_bench::run_until;

// `id` runs with `args[i % 2]`; a sample ends when `key` reads `shown[i % 2]`.
void PaneCommandToState(benchmark::State& state, const char* id, const char* key,
                        std::vector<std::vector<std::string>> args, std::vector<std::string> shown) {
    std::string tmpl = (fs::temp_directory_path() / "vorn-bench-props-XXXXXX").string();
    const fs::path dir(::mkdtemp(tmpl.data()));
    std::ofstream(dir / "word.fodt") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
<text:p>Formatting</text:p></office:text></office:body></office:document>
)";
    auto lok_dir = find_lok_dir();
    if (!lok_dir) return state.SkipWithError(lok_dir.error().message.c_str());
    auto client = spawn_engine(*lok_dir, dir / "profile");
    if (!client) return state.SkipWithError(client.error().message.c_str());
    auto lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    auto& engine = *lock->unguarded();
    auto handle = engine.open(vorn_ipc::file_url(dir / "word.fodt"));
    if (!handle) return state.SkipWithError(handle.error().message.c_str());
    auto info = read_document_info(engine, *handle);
    if (!info) return state.SkipWithError(info.error().message.c_str());
    {
        LokView view(*handle, std::move(*info), lock, std::make_shared<NoClipboard>());
        view.push_input(input::ViewArea{0, 0, 12000, 9000, 256, kTileTwips});
        Props props(lock);
        props.refresh_lists(Props::ActiveView{&view, *handle});
        props.run("edit.select_all", {});
        run_until([&] { return view.inputs_applied == view.inputs_queued && !view.selection_rects.empty(); });

        std::vector<double> samples;
        std::size_t i = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            props.run(id, args[i % 2]);
            run_until([&] {
                return props.state(key) == shown[i % 2] && view.inputs_applied == view.inputs_queued;
            });
            const double ms = ms_since(t0);
            samples.push_back(ms);
            state.SetIterationTime(ms / 1000);
            i += 1;
        }
        report(state, samples);
    }
    (void)lock->with([&](auto& c) { return handle->close(*c); });
    lock.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BoldToggleToState(benchmark::State& state) {
    // The toggle runs without arguments: each run flips the state.
    PaneCommandToState(state, "format.bold", ".uno:Bold", {{}, {}}, {"true", "false"});
}

void FontSizeToState(benchmark::State& state) {
    PaneCommandToState(state, "format.size", ".uno:FontHeight", {{"14"}, {"12"}}, {"14", "12"});
}

}  // namespace

BENCHMARK(BoldToggleToState)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FontSizeToState)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return vorn_bench::run_kit_benchmarks(argc, argv); }
