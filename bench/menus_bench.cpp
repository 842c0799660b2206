// Ranking 5,000 command names with the fuzzy matcher, as the command palette does on every keystroke.
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for the median per query.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

namespace {

// Command names in the palette's style ("Table: Insert Row Above"), built from word lists so the set is
// the same on every run: 20 areas × 25 verbs × 10 objects.
std::vector<std::string> command_names() {
    const std::vector<std::string> areas = {"File",  "Edit",    "View",      "Insert",    "Format",
                                            "Table", "Styles",  "Review",    "Tools",     "Window",
                                            "Help",  "Page",    "Paragraph", "Character", "Image",
                                            "Shape", "Comment", "Field",     "Section",   "Outline"};
    const std::vector<std::string> verbs = {
        "Insert", "Delete", "Select", "Copy",  "Move",    "Toggle", "Show",   "Hide",  "Apply",
        "Clear",  "Reset",  "Open",   "Close", "Save",    "Export", "Rename", "Merge", "Split",
        "Align",  "Resize", "Rotate", "Group", "Ungroup", "Lock",   "Find"};
    const std::vector<std::string> objects = {
        "Row Above",        "Column Left", "Current Cell", "Whole Table",    "Next Page",
        "Previous Heading", "Footnote",    "Bookmark",     "Tracked Change", "Text Box"};
    std::vector<std::string> names;
    for (const auto& a : areas)
        for (const auto& v : verbs)
            for (const auto& o : objects) names.push_back(a + ": " + v + " " + o);
    return names;
}

void FuzzyRank5000(benchmark::State& state) {
    const std::vector<std::string> names = command_names();
    const std::vector<std::string_view> labels(names.begin(), names.end());
    std::size_t kept = 0;
    for (auto _ : state) {
        auto ranked = vorn_widgets::navigation::palette::rank_group("tir", labels);
        kept = ranked.size();
        benchmark::DoNotOptimize(ranked);
    }
    state.counters["names"] = static_cast<double>(labels.size());
    state.counters["matches"] = static_cast<double>(kept);
}
BENCHMARK(FuzzyRank5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
