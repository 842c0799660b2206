// A tile's round trip through the worker (request, paint, reply through the engine client; and the same
// through the document handle, as the document view asks, which also reads the count apart from the pixels)
// next to the same tile painted by paintTile in this process, for 256 and 1024 pixel tiles of one small text
// document.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_worker.hpp"
#include "direct_engine.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/ffi.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;

namespace {

// Times one tile painted from the same small document by two routes: requests to a worker process
// and a paint inside this process. Each side is a function-local static built on first use, so
// start-up and document load happen before a timed loop and are shared by the calls the library
// makes while it settles on an iteration count. A side that failed to start keeps its error text,
// and the benchmark skips with it. At 15 twips a pixel, 256 pixels cover 3840 twips, which is 96
// pixels to the inch.
constexpr int kTwipsPerPixel = 15;

const fs::path& bench_folder() {
    static const fs::path dir = [] {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-tiles-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        // Registered before the sides are made, so it runs after the worker side has ended its worker.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(bench_folder(), ec);
        });
        std::string body;
        for (int i = 0; i < 40; ++i)
            body += "<text:p>The quick brown fox jumps over the lazy dog, line " + std::to_string(i) +
                    ".</text:p>";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before either side loads it.
        std::ofstream(d / "tiles.fodt") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
                                        << body << "</office:text></office:body></office:document>\n";
        return d;
    }();
    return dir;
}

using WorkerSide = BenchWorker;

// Both worker benchmarks share this side and its open document. Building the arguments calls
// bench_folder(), so the folder and tiles.fodt exist before the worker starts.
WorkerSide& worker_side() {
    static WorkerSide side =
        start_bench_worker(bench_folder() / "worker-profile", bench_folder() / "tiles.fodt");
    return side;
}

// A null office marks a failed start, and error then says why; doc may be used only when office is
// set.
struct DirectSide {
    std::unique_ptr<vorn_lok::ffi::Office> office;
    vorn_lok::ffi::Document doc;
    std::string error;
};

// Uses a profile folder of its own, apart from the worker's. Both failure paths return a fresh
// DirectSide with no office, so a failed document load also makes the benchmark skip.
DirectSide& direct_side() {
    static DirectSide side = [] {
        DirectSide s;
        auto office = vorn_bench::load_direct_office(bench_folder() / "direct-profile");
        if (!office) return DirectSide{nullptr, {}, office.error().message};
        s.office = std::make_unique<vorn_lok::ffi::Office>(*office);
        auto doc =
            vorn_lok::ffi::load_with_options(*s.office, vorn_ipc::file_url(bench_folder() / "tiles.fodt"),
                                             "Language=en-US,DeviceFormFactor=desktop");
        if (!doc) return DirectSide{nullptr, {}, doc.error().message};
        s.doc = *doc;
        // Rendering is set up once here, ahead of the first paint and outside the timed loop.
        vorn_lok::ffi::initialize_for_rendering(s.doc);
        return s;
    }();
    return side;
}

// The request is encoded once before the loop, and the reply's bytes are not decoded, so an
// iteration covers the request call alone.
void BM_TileThroughWorker(benchmark::State& state) {
    WorkerSide& side = worker_side();
    if (!side.client) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    auto px = static_cast<std::uint64_t>(state.range(0));
    // Widened before multiplying; 1024 pixels give 15360 twips for each side of the square.
    auto twips = static_cast<std::int64_t>(px) * kTwipsPerPixel;
    auto payload = TileRequest{side.doc, 0, 0, twips, twips, px, px}.encode();
    for (auto _ : state) {
        auto reply = side.client->request(RequestKind::Tile, payload);
        if (!reply) {
            state.SkipWithError(reply.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply->data());
    }
    // Four bytes a pixel: a 256 pixel tile counts as 262,144 bytes an iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px * px * 4));
}
// The paint runs in another process, so this thread's processor time would leave it out;
// wall-clock time includes it.
BENCHMARK(BM_TileThroughWorker)->Arg(256)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Asks for the same square as BM_TileThroughWorker, but takes back a decoded tile, so the
// difference between the two is the cost of the handle's own work.
void BM_TileThroughHandle(benchmark::State& state) {
    WorkerSide& side = worker_side();
    if (!side.client) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    // Wraps the document the worker already has open, so no second load takes place.
    DocHandle handle{side.client->worker_number(), side.doc, 0, 0};
    auto px = static_cast<std::uint32_t>(state.range(0));
    auto twips = static_cast<std::int32_t>(px) * kTwipsPerPixel;
    for (auto _ : state) {
        auto tile = handle.paint_tile(*side.client, 0, 0, twips, twips, px, px);
        if (!tile) {
            state.SkipWithError(tile.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(tile->pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px * px * 4));
}
BENCHMARK(BM_TileThroughHandle)->Arg(256)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

// No request or reply is involved, so setting this beside the worker figures shows what the trip
// between processes adds. The buffer is allocated before the loop, while clearing it is part of
// each timed iteration.
void BM_TileDirectPaint(benchmark::State& state) {
    DirectSide& side = direct_side();
    if (!side.office) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    int px = static_cast<int>(state.range(0));
    int twips = px * kTwipsPerPixel;
    // Like the worker's handler: one buffer, zeroed before each paint.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(px) * px * 4);
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 0);
        vorn_lok::ffi::paint_tile(side.doc, buffer, px, px, 0, 0, twips, twips);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px * px * 4));
}
// Without UseRealTime the iteration count and byte rate follow processor time, unlike the two
// benchmarks above, so compare the wall-clock column between them.
BENCHMARK(BM_TileDirectPaint)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
