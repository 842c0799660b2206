// Frame encode and decode throughput next to a plain memcpy of the same bytes, in memory, so that the
// figures show the codec and not the kernel's pipe.
#include <benchmark/benchmark.h>

#include <cstring>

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

}  // namespace

#define SIZES Arg(13)->Arg(64 << 10)->Arg(16 << 20)
BENCHMARK(BM_Memcpy)->SIZES;
BENCHMARK(BM_FrameEncode)->SIZES;
BENCHMARK(BM_FrameDecode)->SIZES;

BENCHMARK_MAIN();
