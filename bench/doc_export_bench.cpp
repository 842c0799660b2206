// Exporting a 100-page DOCX to PDF through the word processor's export path (the open tab's document
// written by the worker, the "Exported" toast shown), beside `soffice --headless --convert-to pdf` of the
// same file. Both are timed in one run; medians are the `median_ms` counter.
#include <filesystem>
#include <string>
#include <vector>

#include "office_bench.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/output/output_flow.hpp"
#include "vorn-office/open/open_flow.hpp"

namespace fs = std::filesystem;
using namespace vorn_bench_office;

namespace {

struct ExportWindow {
    std::unique_ptr<vorn_doc::docs::Docs> docs;
    std::uint64_t tab = 0;
    std::string error;
};

// A window entity over the bench worker, bound to the test host's toaster, with long.docx open.
ExportWindow& export_window() {
    static ExportWindow window = [] {
        ExportWindow w;
        WindowSide& side = window_side();
        if (!side.host) return w.error = side.error, std::move(w);
        fs::create_directories(bench_folder() / "docs-work");
        w.docs = std::make_unique<vorn_doc::docs::Docs>(
            vorn_office::setup_office_for_app(side.lock, bench_folder() / "docs-work"));
        vorn_office::bind_window(w.docs->office(), side.host->toaster(), side.host->window());
        vorn_office::open::open_path(*w.docs, bench_folder() / "long.docx", "");
        if (!run_until([&] { return !w.docs->office().tabs.empty(); }))
            return w.error = "the long DOCX did not open", std::move(w);
        w.tab = w.docs->office().tabs.front().id;
        return w;
    }();
    return window;
}

void LongDocxExportThroughWindow(benchmark::State& state) {
    ExportWindow& window = export_window();
    if (!window.docs) return state.SkipWithError(window.error.c_str());
    auto* toaster = window_side().host->toaster();
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        const fs::path pdf = bench_folder() / ("window-" + std::to_string(n++) + ".pdf");
        const std::size_t before = toaster->toasts().size();
        auto t0 = Clock::now();
        vorn_doc::output::export_document(*window.docs, window.tab, pdf, vorn_doc::docs::Pdf{});
        if (!run_until([&] { return toaster->toasts().size() > before; }))
            return state.SkipWithError("the export did not end");
        double ms = ms_since(t0);
        if (toaster->toasts().back().toast.message.toStdString() != "Exported " + pdf.filename().string())
            return state.SkipWithError(toaster->toasts().back().toast.message.toStdString().c_str());
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, samples);
}
BENCHMARK(LongDocxExportThroughWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongDocxExportSofficeHeadless(benchmark::State& state) {
    if (!window_side().host) return state.SkipWithError(window_side().error.c_str());  // it writes the DOCX
    const fs::path out = bench_folder() / "soffice-out";
    const std::string command = "soffice -env:UserInstallation=file://" +
                                (bench_folder() / "soffice-profile").string() +
                                " --headless --convert-to pdf --outdir '" + out.string() + "' '" +
                                (bench_folder() / "long.docx").string() + "' >/dev/null 2>&1";
    // The first start makes the profile; it is not what a user waits for every time.
    if (std::system(command.c_str()) != 0) return state.SkipWithError("soffice did not convert");
    std::vector<double> samples;
    for (auto _ : state) {
        fs::remove(out / "long.pdf");
        auto t0 = Clock::now();
        if (std::system(command.c_str()) != 0 || !fs::exists(out / "long.pdf"))
            return state.SkipWithError("soffice did not convert");
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, samples);
}
BENCHMARK(LongDocxExportSofficeHeadless)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
