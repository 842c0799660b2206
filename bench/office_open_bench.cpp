// Opening a 100-page DOCX through the office layer's open flow until its tab's view has drawn its first tile
// in a 1920 × 1080 element, beside a direct load in this process with the rendering set-up and one tile
// (and the same with the repagination the worker does at open). Medians are the `median_ms` counter.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "direct_open.hpp"
#include "office_bench.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/view/render.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/open/open_flow.hpp"

namespace fs = std::filesystem;
using namespace vorn_bench_office;

namespace {

void LongDocxOpenToFirstTileThroughFlow(benchmark::State& state) {
    WindowSide& side = window_side();
    if (!side.host) return state.SkipWithError(side.error.c_str());
    auto& host = *side.host;
    auto& office = host.office();
    std::vector<double> samples;
    std::vector<double> to_tab;
    for (auto _ : state) {
        const std::uint64_t id = office.tab_counter;
        auto t0 = Clock::now();
        vorn_office::open::open_path(host, bench_folder() / "long.docx", "");
        if (!run_until([&] { return vorn_office::find_tab(office, id) != nullptr; }))
            return state.SkipWithError("the long DOCX did not open");
        to_tab.push_back(ms_since(t0));
        vorn_office::DocumentTab& tab = *vorn_office::find_tab(office, id);
        auto element = std::make_unique<vorn_lok::view::ViewElement>(tab.view.get());
        element->resize(1920, 1080);
        element->show();
        element->repaint();
        if (!run_until([&] { return tab.view->first_tile_drawn; }))
            return state.SkipWithError("no tile was drawn");
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        // Closed outside the timing, and waited for, so the next open does not queue behind it.
        element.reset();
        auto handle = vorn_office::close::remove_tab(host, id);
        side.lock->with([&](auto& client) { return handle->close(*client); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The load, the document info, the undo history, the macro scan and the tab, before the view paints.
    std::sort(to_tab.begin(), to_tab.end());
    state.counters["tab_ms"] = to_tab[to_tab.size() / 2];
    report(state, samples);
}
BENCHMARK(LongDocxOpenToFirstTileThroughFlow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// With `repaginate`, the load also lays out every page as the worker's open does (".uno:Repaginate").
void LongDocxOpenToFirstTileDirect(benchmark::State& state) {
    const bool repaginate = state.range(0) != 0;
    if (!window_side().host) return state.SkipWithError(window_side().error.c_str());  // it writes the DOCX
    DirectSide& side = direct_side();
    if (!side.office) return state.SkipWithError(side.error.c_str());
    auto samples =
        vorn_bench::time_direct_opens(state, *side.office, bench_folder() / "long.docx", repaginate);
    if (samples) report(state, *samples);
}
BENCHMARK(LongDocxOpenToFirstTileDirect)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
