// The command-values reads that the worker serves itself on LibreOffice 25.2 (counts of the document and
// the selection, headings, bookmarks, the current formula), as the window side's background reads ask them,
// on a document of 100 pages: 100 headings, each followed by 40 paragraphs of Latin and Chinese text. Run
// with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true for the median.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_worker.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/client/spawn.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;

namespace {

// The folder and its document are made on the first call; later calls return the same path.
const fs::path& reads_folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-reads-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(reads_folder(), ec);
        });
        // Gives 100 headings and 100 × 40 = 4000 paragraphs, from "Chapter 1" to "Chapter 100",
        // with lines numbered 0 to 39 under each. No page break is written, so where pages end is
        // left to the layout.
        std::string body;
        for (int page = 0; page < 100; ++page) {
            body += "<text:h text:outline-level=\"1\">Chapter " + std::to_string(page + 1) + "</text:h>";
            for (int i = 0; i < 40; ++i)
                body +=
                    "<text:p>The quick brown fox jumps over the lazy dog "
                    "\u6211\u4eec\u662f\u4e2d\u56fd\u4eba "
                    "line " +
                    std::to_string(i) + ".</text:p>";
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a worker is asked to open it.
        std::ofstream(d / "long.fodt") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
                                       << body << "</office:text></office:body></office:document>\n";
        return d;
    }();
    return dir;
}

using ReadsSide = BenchWorker;

// One worker and one document serve all the benchmarks here, so keys sent by one act on the
// document the next one reads. A failed start is kept too: each benchmark then skips with the same
// error and no new start is tried.
ReadsSide& reads_side() {
    static ReadsSide side =
        start_bench_worker(reads_folder() / "worker-profile", reads_folder() / "long.fodt");
    return side;
}

// `key`: a key before each read (not timed), so every read follows a new revision.
void read_query(benchmark::State& state, const char* query, int char_code = 0, int key_code = 0) {
    // Either code alone asks for a key: 'x' comes as character 120 with key code 0, the down arrow
    // as character 0 with key code 1024. With both 0 the loop sends nothing but reads.
    bool edit = char_code != 0 || key_code != 0;
    ReadsSide& side = reads_side();
    if (!side.client) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    // Encoded once ahead of the loop, so the timing holds no encoding and each iteration sends the
    // same bytes.
    auto payload = CommandValuesRequest{side.doc, query}.encode();
    for (auto _ : state) {
        if (edit) {
            state.PauseTiming();
            // The key's answer is in hand before the timer resumes, so the read is timed on its
            // own. The character travels as one byte: a code above 255 would lose its high bits.
            auto typed = side.client->request(
                RequestKind::Key,
                KeyRequest{side.doc, static_cast<std::uint8_t>(char_code), key_code}.encode());
            state.ResumeTiming();
            if (!typed) {
                state.SkipWithError(typed.error().message.c_str());
                return;
            }
        }
        auto reply = side.client->request(RequestKind::CommandValues, payload);
        if (!reply) {
            state.SkipWithError(reply.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(reply->data());
    }
}

void BM_WorkerReadsWordCount(benchmark::State& state) { read_query(state, ".uno:WordCount"); }
// Sends one more 'x' per iteration, so the count is taken anew on changed text and not repeated on
// the same state.
void BM_WorkerReadsWordCountAfterAnEdit(benchmark::State& state) { read_query(state, ".uno:WordCount", 'x'); }
void BM_WorkerReadsOutline(benchmark::State& state) { read_query(state, ".uno:Outline"); }
void BM_WorkerReadsOutlineAfterAnEdit(benchmark::State& state) { read_query(state, ".uno:Outline", 'x'); }
// A cursor move (the down arrow) raises the revision as an edit does.
void BM_WorkerReadsOutlineAfterACursorMove(benchmark::State& state) {
    read_query(state, ".uno:Outline", 0, 1024);
}
void BM_WorkerReadsBookmarks(benchmark::State& state) { read_query(state, ".uno:Bookmarks"); }
void BM_WorkerReadsFormula(benchmark::State& state) { read_query(state, ".uno:Formula"); }

// Wall time, because the work is done in the worker's process; the CPU time of this one would
// leave out most of the wait.
BENCHMARK(BM_WorkerReadsWordCount)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsWordCountAfterAnEdit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsOutline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsOutlineAfterAnEdit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsOutlineAfterACursorMove)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsBookmarks)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerReadsFormula)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
