// Saving a 100-page DOCX in place through the office layer's save flow (the engine's copy in the work
// folder, read back, written atomically over the user's file after the disk check), beside the same save
// done directly in this process through LibreOfficeKit. Medians are reported as the `median_ms` counter.
#include <filesystem>
#include <string>
#include <vector>

#include "office_bench.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/save_flow.hpp"

namespace fs = std::filesystem;
using namespace vorn_bench_office;

namespace {

// The window side with "saved.docx", a copy of the long DOCX, open in a tab; its id.
std::optional<std::uint64_t> saved_tab(std::string& error) {
    static std::optional<std::uint64_t> id = [&]() -> std::optional<std::uint64_t> {
        WindowSide& side = window_side();
        if (!side.host) return error = side.error, std::nullopt;
        fs::copy_file(bench_folder() / "long.docx", bench_folder() / "saved.docx");
        auto& office = side.host->office();
        const std::uint64_t tab = office.tab_counter;
        vorn_office::open::open_path(*side.host, bench_folder() / "saved.docx", "");
        if (!run_until([&] { return vorn_office::find_tab(office, tab) != nullptr; }))
            return error = "the long DOCX did not open", std::nullopt;
        return tab;
    }();
    return id;
}

void LongDocxSaveThroughFlow(benchmark::State& state) {
    std::string error;
    auto id = saved_tab(error);
    if (!id) return state.SkipWithError(error.c_str());
    auto& host = *window_side().host;
    auto& office = host.office();
    std::vector<double> samples;
    for (auto _ : state) {
        auto t0 = Clock::now();
        vorn_office::save::save_tab(host, *id, vorn_office::CloseScope::None);
        if (!run_until([&] { return !vorn_office::find_tab(office, *id)->saving; }))
            return state.SkipWithError("the save did not end");
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (vorn_office::find_tab(office, *id)->session.status() != vorn_files::session::SessionStatus::Saved)
            return state.SkipWithError("the save failed");
    }
    report(state, samples);
}
BENCHMARK(LongDocxSaveThroughFlow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongDocxSaveDirect(benchmark::State& state) {
    if (!window_side().host) return state.SkipWithError(window_side().error.c_str());  // it writes the DOCX
    DirectSide& side = direct_side();
    if (!side.office) return state.SkipWithError(side.error.c_str());
    const fs::path direct = bench_folder() / "direct.docx";
    if (!fs::exists(direct)) fs::copy_file(bench_folder() / "long.docx", direct);
    const std::string url = vorn_ipc::file_url(direct);
    auto doc = vorn_lok::ffi::load_with_options(*side.office, url, "Language=en-US,DeviceFormFactor=desktop");
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
    std::vector<double> samples;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (auto saved = vorn_lok::ffi::save_as(*doc, url, "docx", ""); !saved)
            return state.SkipWithError(saved.error().message.c_str());
        double ms = ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    vorn_lok::ffi::destroy_document(*doc);
    report(state, samples);
}
BENCHMARK(LongDocxSaveDirect)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
