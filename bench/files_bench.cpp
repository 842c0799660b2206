// Atomic save against the plain write it replaces (same bytes, same folder, fsync included), and the cost of
// sealing a recovery point. The folder is TMPDIR's (the system's temporary folder when unset); timings are
// wall-clock, since a flush to disk waits without using the processor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "vorn-files/recovery.hpp"
#include "vorn-files/save.hpp"

namespace fs = std::filesystem;

namespace {

std::string content(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131) % 251);
    return s;
}

struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-files-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() { fs::remove_all(path); }
};

void BM_PlainWriteAndSync(benchmark::State& state) {
    Folder folder;
    const std::string bytes = content(static_cast<std::size_t>(state.range(0)) << 20);
    const fs::path target = folder.path / "doc.odt";
    for (auto _ : state) {
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_AtomicSave(benchmark::State& state) {
    Folder folder;
    const std::string bytes = content(static_cast<std::size_t>(state.range(0)) << 20);
    const fs::path target = folder.path / "doc.odt";
    for (auto _ : state) {
        if (!vorn_files::save::atomic_save(target, bytes, 0)) state.SkipWithError("atomic save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_SealPoint(benchmark::State& state) {
    const std::string bytes = content(static_cast<std::size_t>(state.range(0)) << 20);
    vorn_files::key::KeyBytes key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 11);
    for (auto _ : state) {
        auto sealed = vorn_files::recovery::seal_point(key, std::string_view("cursor"), bytes);
        if (!sealed) state.SkipWithError("sealing failed");
        benchmark::DoNotOptimize(sealed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Each size runs plain first, then atomic, so the pair meets the same state of the disk.
BENCHMARK(BM_PlainWriteAndSync)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AtomicSave)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteAndSync)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AtomicSave)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SealPoint)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
