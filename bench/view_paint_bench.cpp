// The document view on the real worker, each figure beside the same work done directly in this process
// through LibreOfficeKit:
// - a full 1920 × 1080 viewport at 100 % painted from an empty tile cache (the view's requests, the
//   worker's paints, the pump and the frame that draws them all), against the same tiles painted directly;
// - a 100-page DOCX from the open request to the first tile drawn by the view, against a direct load with
//   the rendering set-up and one tile (and the same with the worker's repagination at open).
// Medians of the samples are reported as the `median_ms` counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "direct_engine.hpp"
#include "direct_open.hpp"
#include "event_wait.hpp"
#include "flat_text.hpp"
#include "kit_bench_main.hpp"
#include "view_bench_support.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/render.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;
using namespace vorn_lok::view;
using namespace vorn_bench_view;

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

using vorn_bench::flat_text;

const fs::path& bench_folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-view-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(bench_folder(), ec);
        });
        std::ofstream(d / "screen.fodt") << flat_text(120);
        std::ofstream(d / "long.fodt") << flat_text(1600);
        return d;
    }();
    return dir;
}

// The worker side: one engine client behind the worker lock, as the app keeps it.
struct WorkerSide {
    std::shared_ptr<WorkerLock> lock;
    std::string error;
    // Under the worker lock: a view's lane may still be painting, even for a view just dropped.
    template <class F>
    decltype(auto) with_client(F&& f) {
        return lock->with([&](std::unique_ptr<EngineClient>& c) -> decltype(auto) { return f(*c); });
    }
};

WorkerSide& worker_side() {
    static WorkerSide side = [] {
        WorkerSide s;
        auto lok_dir = find_lok_dir();
        if (!lok_dir) return WorkerSide{nullptr, lok_dir.error().message};
        auto client = spawn_engine(*lok_dir, bench_folder() / "worker-profile");
        if (!client) return WorkerSide{nullptr, client.error().message};
        if (auto checked = (*client)->handshake(); !checked)
            return WorkerSide{nullptr, checked.error().message};
        s.lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
        // The long document as DOCX, saved by the engine itself.
        EngineClient& c = *s.lock->unguarded();  // no view exists yet
        auto h = c.open(vorn_ipc::file_url(bench_folder() / "long.fodt"));
        if (!h) return WorkerSide{nullptr, h.error().message};
        if (auto saved = h->save_as(c, vorn_ipc::file_url(bench_folder() / "long.docx"), "docx"); !saved)
            return WorkerSide{nullptr, saved.error().message};
        (void)h->close(c);
        return s;
    }();
    return side;
}

struct DirectSide {
    std::unique_ptr<vorn_lok::ffi::Office> office;
    std::string error;
};

DirectSide& direct_side() {
    static DirectSide side = [] {
        DirectSide s;
        auto office = vorn_bench::load_direct_office(bench_folder() / "direct-profile");
        if (!office) return DirectSide{nullptr, office.error().message};
        s.office = std::make_unique<vorn_lok::ffi::Office>(*office);
        return s;
    }();
    return side;
}

// A view of one open document in a 1920 × 1080 element.
struct ShownView {
    DocHandle handle;
    std::unique_ptr<LokView> view;
    std::unique_ptr<ViewElement> element;

    ShownView(WorkerSide& side, DocHandle h, DocumentInfo info) : handle(h) {
        view = std::make_unique<LokView>(h, std::move(info), side.lock, std::make_shared<NoClipboard>());
        element = std::make_unique<ViewElement>(view.get());
        element->resize(kViewWidth, kViewHeight);
        element->show();
    }
    // Every visible tile is cached, fresh and painted at the view's tile size.
    bool fresh() const {
        const TileCache& c = view->cache;
        if (c.visible.empty()) return false;
        auto side = static_cast<int>(tile_pixels(view->geometry.zoom, view->geometry.scale_factor));
        return std::all_of(c.visible.begin(), c.visible.end(), [&](TileKey k) {
            auto it = c.tiles.find(k);
            return it != c.tiles.end() && !it->second.stale && it->second.image->width() == side;
        });
    }
    void run_until(const std::function<bool()>& done) { (void)vorn_bench::run_until(done); }
};

std::optional<ShownView> open_view(WorkerSide& side, const fs::path& path, std::string& error,
                                   double* open_ms = nullptr) {
    auto t0 = Clock::now();
    auto h = side.with_client([&](EngineClient& c) { return c.open(vorn_ipc::file_url(path)); });
    if (open_ms) *open_ms = ms_since(t0);
    if (!h) {
        error = h.error().message;
        return std::nullopt;
    }
    auto info = side.with_client([&](EngineClient& c) { return read_document_info(c, *h); });
    if (!info) {
        error = info.error().message;
        return std::nullopt;
    }
    return std::optional<ShownView>(std::in_place, side, *h, std::move(*info));
}

void ViewportThroughView(benchmark::State& state) {
    WorkerSide& side = worker_side();
    if (!side.lock) return state.SkipWithError(side.error.c_str());
    std::string error;
    auto shown = open_view(side, bench_folder() / "screen.fodt", error);
    if (!shown) return state.SkipWithError(error.c_str());
    // Settle first: the colour scheme and the visible area are sent once, and the first tiles arrive.
    shown->element->repaint();
    shown->run_until(
        [&] { return shown->fresh() && shown->view->inputs_applied == shown->view->inputs_queued; });
    std::vector<double> samples;
    std::vector<double> frames;
    for (auto _ : state) {
        auto t0 = Clock::now();
        shown->view->drop_all_tiles();
        shown->element->repaint();
        shown->run_until([&] { return shown->fresh(); });
        auto t1 = Clock::now();
        shown->element->repaint();
        frames.push_back(ms_since(t1));
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["tiles"] = static_cast<double>(shown->view->cache.visible.size());
    std::sort(frames.begin(), frames.end());
    state.counters["frame_ms"] = frames[frames.size() / 2];
    report(state, samples);
    shown.reset();
}
BENCHMARK(ViewportThroughView)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void ViewportDirect(benchmark::State& state) {
    DirectSide& side = direct_side();
    if (!side.office) return state.SkipWithError(side.error.c_str());
    auto doc =
        vorn_lok::ffi::load_with_options(*side.office, vorn_ipc::file_url(bench_folder() / "screen.fodt"),
                                         "Language=en-US,DeviceFormFactor=desktop");
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
    vorn_lok::ffi::initialize_for_rendering(*doc);
    // The tiles the view shows in a 1920 × 1080 viewport at 100 %: the page's columns by the rows in sight.
    auto size = vorn_lok::ffi::document_size(*doc);
    std::int64_t columns = std::min<std::int64_t>((size.width + 3839) / 3840, 1920 * 15 / 3840 + 1);
    std::int64_t rows = std::min<std::int64_t>((size.height + 3839) / 3840, 1080 * 15 / 3840 + 1);
    std::vector<std::uint8_t> buffer(256 * 256 * 4);
    std::vector<double> samples;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (std::int64_t c = 0; c < columns; ++c) {
            for (std::int64_t r = 0; r < rows; ++r) {
                vorn_lok::ffi::paint_tile(*doc, buffer, 256, 256, static_cast<int>(c * 3840),
                                          static_cast<int>(r * 3840), 3840, 3840);
                benchmark::DoNotOptimize(buffer.data());
            }
        }
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["tiles"] = static_cast<double>(columns * rows);
    report(state, samples);
    vorn_lok::ffi::destroy_document(*doc);
}
BENCHMARK(ViewportDirect)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongDocxOpenToFirstTileThroughView(benchmark::State& state) {
    WorkerSide& side = worker_side();
    if (!side.lock) return state.SkipWithError(side.error.c_str());
    std::vector<double> samples;
    std::vector<double> opened;
    std::vector<double> loads;
    std::size_t pages = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string error;
        double load_ms = 0;
        auto shown = open_view(side, bench_folder() / "long.docx", error, &load_ms);
        loads.push_back(load_ms);
        if (!shown) return state.SkipWithError(error.c_str());
        // Open, size and page rectangles: the view is made from them.
        opened.push_back(ms_since(t0));
        shown->element->repaint();
        shown->run_until([&] { return shown->view->first_tile_drawn; });
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        pages = shown->view->pages.size();
        DocHandle h = shown->handle;
        shown.reset();
        side.with_client([&](EngineClient& c) { (void)h.close(c); });
    }
    state.counters["pages"] = static_cast<double>(pages);
    std::sort(opened.begin(), opened.end());
    state.counters["info_read_ms"] = opened[opened.size() / 2];
    std::sort(loads.begin(), loads.end());
    state.counters["open_ms"] = loads[loads.size() / 2];
    report(state, samples);
}
BENCHMARK(LongDocxOpenToFirstTileThroughView)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// With `repaginate`, the load also lays out every page as the worker's open does (".uno:Repaginate"), which
// is where most of the gap to the plain direct load lies.
void LongDocxOpenToFirstTileDirect(benchmark::State& state) {
    const bool repaginate = state.range(0) != 0;
    DirectSide& side = direct_side();
    if (!side.office) return state.SkipWithError(side.error.c_str());
    if (!fs::exists(bench_folder() / "long.docx")) {
        // The worker side writes the DOCX; run it first.
        if (!worker_side().lock) return state.SkipWithError(worker_side().error.c_str());
    }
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

int main(int argc, char** argv) { return vorn_bench::run_kit_benchmarks(argc, argv); }
