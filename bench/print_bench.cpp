// Imposition time for a 200-page Letter PDF written once with qpdf; the goal is under a second a job.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "vorn-platform/print/linux/sheets.hpp"
#include "vorn-platform/print/linux/test_pdf.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_platform::print::linux;

// The static is filled on the first call and kept for the life of the process, so both registered
// runs read one and the same PDF.
const fs::path& print_file() {
    static const fs::path path = [] {
        fs::path dir = vorn_test_pdf::make_temp_dir("vorn-bench-print");
        std::vector<vorn_test_pdf::PageSpec> pages;
        for (int i = 0; i < 200; ++i) pages.push_back({.label = "Page " + std::to_string(i + 1)});
        vorn_test_pdf::write_pdf(dir / "200.pdf", pages);
        return dir / "200.pdf";
    }();
    return path;
}

void impose(benchmark::State& state) {
    PrintDialogSettings settings;
    // US Letter in points at 72 to the inch: 8.5 × 72 = 612 wide, 11 × 72 = 792 high.
    settings.sheet_width = 612;
    settings.sheet_height = 792;
    // The run's Arg, 1 or 4; it is the one setting in which the two runs differ.
    settings.number_up = static_cast<std::uint32_t>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto pdf = sheets::impose_pages(print_file().string(), settings);
        if (!pdf) {
            state.SkipWithError(pdf.error().message.c_str());
            return;
        }
        // Overwritten on each pass, so the counter below shows the size of the last output, not a
        // sum.
        bytes = pdf->size();
        benchmark::DoNotOptimize(pdf->data());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(impose)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
