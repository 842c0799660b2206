// Frame encode and decode throughput next to a plain memcpy of the same bytes, in memory, so that the
// figures show the codec and not the kernel's pipe; and a tile-sized reply's way through a pipe as the
// worker sends it (copied into the pipe, or lent to it) and the reply reader reads it, one at a time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "vorn-ipc/frame.hpp"

namespace {

using vorn_ipc::Bytes;

Bytes payload_of(std::int64_t size) {
    Bytes b(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31);
    return b;
}

void BM_Memcpy(benchmark::State& state) {
    Bytes src = payload_of(state.range(0));
    Bytes dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FrameEncode(benchmark::State& state) {
    Bytes payload = payload_of(state.range(0));
    vorn_ipc::BytesWriter out;
    out.bytes().reserve(payload.size() + vorn_ipc::kHeaderSize);
    for (auto _ : state) {
        out.bytes().clear();
        auto r = vorn_ipc::write_frame(out, 100, 7, payload);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.bytes().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FrameDecode(benchmark::State& state) {
    Bytes payload = payload_of(state.range(0));
    vorn_ipc::BytesWriter wire;
    (void)vorn_ipc::write_frame(wire, 100, 7, payload);
    for (auto _ : state) {
        vorn_ipc::SliceReader in(wire.bytes());
        auto frame = vorn_ipc::read_frame(in, vorn_ipc::kFrameCap);
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One reply of range(0) bytes at a time: the writer sends it once the reader has asked (a byte on a second
// pipe), the reader takes the header and reads the payload into its own buffer, as the reply reader does.
void frame_through_pipe(benchmark::State& state, bool lend) {
    Bytes payload = payload_of(state.range(0));
    vorn_ipc::Pipe replies;
    vorn_ipc::Pipe asks;
    if (!replies.open() || !asks.open()) return state.SkipWithError("no pipe");
    (void)::fcntl(replies.write, F_SETPIPE_SZ, 1 << 20);
    std::thread worker([&] {
        vorn_ipc::FdWriter out(replies.write);
        std::uint8_t ask = 0;
        while (::read(asks.read, &ask, 1) == 1) {
            // As the worker's spare tile buffer: painted into again only once the pipe gave it back.
            if (lend && !out.lent_taken()) std::abort();
            std::memset(payload.data(), ask, 64);
            bool sent = lend ? vorn_ipc::write_frame_lent(out, 100, 1, payload).has_value()
                             : vorn_ipc::write_frame(out, 100, 1, payload).has_value();
            if (!sent) break;
        }
        replies.close_write();
    });
    vorn_ipc::FdReader in(replies.read);
    std::uint8_t ask = 0;
    for (auto _ : state) {
        ++ask;
        if (::write(asks.write, &ask, 1) != 1) break;
        auto header = vorn_ipc::read_frame_header(in, vorn_ipc::kFrameCap);
        if (!header || !*header) break;
        Bytes got;
        if (!vorn_ipc::read_payload(in, got, (*header)->length) || got[0] != ask) {
            state.SkipWithError("a wrong reply");
            break;
        }
        benchmark::DoNotOptimize(got.data());
    }
    asks.close_write();
    worker.join();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FrameThroughPipeCopied(benchmark::State& state) { frame_through_pipe(state, false); }
void BM_FrameThroughPipeLent(benchmark::State& state) { frame_through_pipe(state, true); }

}  // namespace

#define SIZES Arg(13)->Arg(64 << 10)->Arg(16 << 20)
BENCHMARK(BM_Memcpy)->SIZES;
BENCHMARK(BM_FrameEncode)->SIZES;
BENCHMARK(BM_FrameDecode)->SIZES;
#define TILES Arg(8 + 256 * 256 * 4)->Arg(8 + 1024 * 1024 * 4)->UseRealTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FrameThroughPipeCopied)->TILES;
BENCHMARK(BM_FrameThroughPipeLent)->TILES;

BENCHMARK_MAIN();
