// Keystroke to repainted tile on a ten-page document: through the document view on the real worker (the
// input queue, the lane, the pushed state, the refetched tile and the frame that draws it), against the
// same keystroke posted to the engine in this process, waited for until it invalidates and the tile
// painted again. Keystrokes alternate between typing "a" and Backspace, so the document stays the same.
// Medians of the samples are reported as the `median_ms` counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "direct_engine.hpp"
#include "event_wait.hpp"
#include "view_bench_support.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/render.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;
using namespace vorn_lok::view;
using namespace vorn_bench_view;

namespace {

// Both benchmarks run this many iterations, so their medians rest on equally many samples. An even
// count gives 20 typed letters and 20 Backspaces, which leaves the text as it began.
constexpr int kSamples = 40;
// The engine's key code; both paths send it together with character code 8.
constexpr std::int32_t kBackspace = 1283;
constexpr int kExtTextInput = 0;
constexpr int kExtTextInputEnd = 2;

// The document is written on the first call, and later calls return the same path. Both benchmarks
// also put their engine profiles in its folder, under different names, so the two engines never
// share one.
const fs::path& ten_pages() {
    static const fs::path path = [] {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-keys-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ten_pages().parent_path(), ec);
        });
        std::string body;
        for (int i = 0; i < 160; ++i)
            body +=
                "<text:p>Paragraph " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog, and the dog, far from lazy, chases the fox "
                "across the field, round the barn and back to the gate where they both stop.</text:p>";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(d / "ten.fodt") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
                                      << body << "</office:text></office:body></office:document>\n";
        return d / "ten.fodt";
    }();
    return path;
}

using vorn_bench::run_until;

// Whether the first tile is fresh and painted (whole or the strip of the edit) after an invalidation newer
// than `before`.
bool repainted(const LokView& view, std::uint64_t before) {
    // Just after a keystroke is queued the old tile still looks fresh, so a newer invalidation has
    // to be seen first. With `before` 7, an invalidation at 9 and a tile painted at 5, the answer
    // is false until a whole paint or a patch reaches 9.
    auto it = view.cache.tiles.find({0, 0});
    return view.cache.invalidated_at > before && it != view.cache.tiles.end() && !it->second.stale &&
           std::max(it->second.painted_at, it->second.patch_at) >= view.cache.invalidated_at;
}

void KeystrokeToTileThroughView(benchmark::State& state) {
    auto lok_dir = find_lok_dir();
    if (!lok_dir) return state.SkipWithError(lok_dir.error().message.c_str());
    auto client = spawn_engine(*lok_dir, ten_pages().parent_path() / "worker-profile");
    if (!client) return state.SkipWithError(client.error().message.c_str());
    if (auto checked = (*client)->handshake(); !checked)
        return state.SkipWithError(checked.error().message.c_str());
    // The lock takes over the client and is later shared with the view. Until that view exists
    // nothing else uses the engine, so the set-up below can go through unguarded().
    auto lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    auto& engine = *lock->unguarded();
    auto handle = engine.open(vorn_ipc::file_url(ten_pages()));
    if (!handle) return state.SkipWithError(handle.error().message.c_str());
    auto info = read_document_info(engine, *handle);
    if (!info) return state.SkipWithError(info.error().message.c_str());
    LokView view(*handle, std::move(*info), lock, std::make_shared<NoClipboard>());
    ViewElement element(&view);
    element.resize(1280, 800);
    element.show();
    element.repaint();
    // Settle before timing: with the first tile cached and the queued inputs applied, start-up
    // work is less likely to be taken for the first keystroke's result.
    run_until([&] { return view.cache.tiles.count({0, 0}) && view.inputs_applied == view.inputs_queued; });
    std::vector<double> samples;
    bool type = true;
    for (auto _ : state) {
        // Read before the keystroke is sent, or a quick invalidation could already be included and
        // the wait would miss it.
        const std::uint64_t before = view.cache.invalidated_at;
        auto t0 = Clock::now();
        if (type)
            view.type_text("a");
        else
            view.push_input(input::Key{8, kBackspace});
        run_until([&] { return repainted(view, before); });
        // The wait ends once the tile is in the cache; this draws the frame that shows it, so the
        // sample covers the drawing too.
        element.repaint();
        const double ms = ms_since(t0);
        samples.push_back(ms);
        // The library expects seconds: a sample of 25 ms is passed as 0.025.
        state.SetIterationTime(ms / 1000);
        type = !type;
    }
    state.counters["pages"] = static_cast<double>(view.pages.size());
    report(state, samples);
}
BENCHMARK(KeystrokeToTileThroughView)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

// The engine's invalidations, counted from its own thread.
struct Invalidations {
    // Guards `count`, which the engine's thread raises and the benchmark's thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count = 0;

    // Static so that it can serve as a plain C callback; `data` is the Invalidations object given
    // at registration.
    static void callback(int type, const char*, void* data) {
        if (type != 0) return;  // LOK_CALLBACK_INVALIDATE_TILES
        auto* self = static_cast<Invalidations*>(data);
        {
            std::lock_guard lock(self->mutex);
            self->count += 1;
        }
        // Notified after the mutex is released, so the woken thread does not have to wait for it
        // again.
        self->changed.notify_all();
    }
    // Comparing with a count taken earlier means an invalidation that arrives before the wait is
    // not lost: with `seen` 12 and `count` already 13 it returns at once. It gives false if
    // nothing newer comes within five seconds.
    bool wait_past(std::uint64_t seen) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return count > seen; });
    }
    std::uint64_t now() {
        std::lock_guard lock(mutex);
        return count;
    }
};

void KeystrokeToTileDirect(benchmark::State& state) {
    auto office = vorn_bench::load_direct_office(ten_pages().parent_path() / "direct-profile");
    if (!office) return state.SkipWithError(office.error().message.c_str());
    auto doc = vorn_lok::ffi::load_with_options(*office, vorn_ipc::file_url(ten_pages()),
                                                "Language=en-US,DeviceFormFactor=desktop");
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
    vorn_lok::ffi::initialize_for_rendering(*doc);
    // The engine reports no invalidation outside the area a client says it shows.
    vorn_lok::ffi::set_client_zoom(*doc, 256, 256, 3840, 3840);
    // A tile of 256 pixels spans 3840 twips, 15 to a pixel, which is 100 % at 96 dpi. The area of
    // 15360 twips is four such tiles each way and includes the one painted below.
    vorn_lok::ffi::set_client_visible_area(*doc, 0, 0, 15360, 15360);
    Invalidations invalidations;
    vorn_lok::ffi::register_document_callback(*doc, &Invalidations::callback, &invalidations);
    // Four bytes for each pixel of one tile, reused by all iterations so that allocation stays out
    // of the timing.
    std::vector<std::uint8_t> buffer(256 * 256 * 4);
    std::vector<double> samples;
    bool type = true;
    for (auto _ : state) {
        // Taken before the keystroke is posted, as the starting point for wait_past.
        const std::uint64_t seen = invalidations.now();
        auto t0 = Clock::now();
        vorn_lok::ffi::set_view(*doc);
        // Typed text goes in as a composition and is then ended, which commits it; Backspace is a
        // key press followed by its release.
        if (type) {
            (void)vorn_lok::ffi::post_ext_text_input(*doc, kExtTextInput, "a");
            (void)vorn_lok::ffi::post_ext_text_input(*doc, kExtTextInputEnd, "");
        } else {
            vorn_lok::ffi::post_key_event(*doc, 0, 8, kBackspace);
            vorn_lok::ffi::post_key_event(*doc, 1, 8, kBackspace);
        }
        // The first invalidation after the keystroke ends the wait, whichever part of the document
        // it covers.
        if (!invalidations.wait_past(seen)) return state.SkipWithError("the engine did not invalidate");
        // Clears the previous iteration's pixels so the tile is painted on an empty buffer; the
        // clearing counts towards the sample.
        std::fill(buffer.begin(), buffer.end(), 0);
        vorn_lok::ffi::paint_tile(*doc, buffer, 256, 256, 0, 0, 3840, 3840);
        // Keeps the compiler from treating the painted pixels as unused.
        benchmark::DoNotOptimize(buffer.data());
        const double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        type = !type;
    }
    report(state, samples);
    // Unregistered while `invalidations` still exists and before the document is destroyed,
    // because the engine's thread calls back through that pointer.
    vorn_lok::ffi::register_document_callback(*doc, nullptr, nullptr);
    vorn_lok::ffi::destroy_document(*doc);
}
// Manual time makes the library report the values from SetIterationTime instead of its own clock,
// as for the view's benchmark.
BENCHMARK(KeystrokeToTileDirect)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
