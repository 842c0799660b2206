// The office benchmarks' shared sides and their program's start: the offscreen platform and the widget kit,
// since the tabs' views are widgets.
#include "office_bench.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "direct_engine.hpp"
#include "flat_text.hpp"
#include "kit_bench_main.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/spawn.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::client;

namespace vorn_bench_office {

// Builds what the office benchmarks share, each piece on first use and then kept for the whole
// run. The folder comes first, since both sides put their profiles in it; the window side then has
// its worker turn long.fodt into long.docx. A benchmark that reads the DOCX must therefore call
// window_side() first, even if it times only the direct side. Set-up failures are not thrown but
// kept as text beside a null host or office, which callers test before use.
const fs::path& bench_folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "vorn-bench-office-XXXXXX").string();
        fs::path d(::mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(bench_folder(), ec);
        });
        std::ofstream(d / "long.fodt") << vorn_bench::flat_text(1600);
        // The test host is given this folder, apart from the documents and profiles.
        fs::create_directories(d / "work");
        return d;
    }();
    return dir;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes the samples by value, so sorting leaves the caller's order alone. There must be at least
// one; with seven, the median is index 3, the fourth smallest.
void report(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["best_ms"] = samples.front();
    state.counters["worst_ms"] = samples.back();
}

// Each step needs the one before it, and a failure returns a side with no host, dropping whatever
// had been started.
WindowSide& window_side() {
    static WindowSide side = [] {
        WindowSide s;
        auto lok_dir = find_lok_dir();
        if (!lok_dir) return WindowSide{nullptr, nullptr, lok_dir.error().message};
        auto client = spawn_engine(*lok_dir, bench_folder() / "worker-profile");
        if (!client) return WindowSide{nullptr, nullptr, client.error().message};
        if (auto checked = (*client)->handshake(); !checked)
            return WindowSide{nullptr, nullptr, checked.error().message};
        // The client moves into the lock here, so later use goes through the lock.
        s.lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
        EngineClient& c = *s.lock->unguarded();  // nothing else uses it yet
        auto h = c.open(vorn_ipc::file_url(bench_folder() / "long.fodt"));
        if (!h) return WindowSide{nullptr, nullptr, h.error().message};
        // The conversion happens during set-up, so its cost stays out of the timed opens.
        if (auto saved = h->save_as(c, vorn_ipc::file_url(bench_folder() / "long.docx"), "docx"); !saved)
            return WindowSide{nullptr, nullptr, saved.error().message};
        (void)h->close(c);
        // Created only after the unguarded use of the client above has ended, since the host
        // shares the same lock.
        s.host = std::make_unique<vorn_office::testing::OfficeTestHost>(s.lock, bench_folder() / "work");
        s.host->bind();
        return s;
    }();
    return side;
}

// Loads the engine but no document; callers open their own, so that loading can be timed.
DirectSide& direct_side() {
    static DirectSide side = [] {
        auto office = vorn_bench::load_direct_office(bench_folder() / "direct-profile");
        if (!office) return DirectSide{nullptr, office.error().message};
        return DirectSide{std::make_unique<vorn_lok::ffi::Office>(*office), {}};
    }();
    return side;
}

}  // namespace vorn_bench_office

int main(int argc, char** argv) { return vorn_bench::run_kit_benchmarks(argc, argv); }
