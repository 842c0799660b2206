// One typed character in a 100 KB multi-line text input: the model's replace plus the relayout that the next
// paint needs, over 1,000 keystrokes in the middle of the text. Reports the median and the worst keystroke.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/lib.hpp"

using namespace vorn_widgets;
using forms::text::TextModel;

namespace {

void TypeInto100KbInput(benchmark::State& state) {
    forms::text::TextInput input;
    input.set_multi_line(forms::text::Rows{10, 10});
    input.resize(640, 300);
    std::string text;
    // A line is 72 bytes with its newline, so the loop stops after 1,423 lines, at 102,456 bytes,
    // the first length not below 102,400.
    while (text.size() < 100 * 1024)
        text += "The quick brown fox jumps over the lazy dog, again and again and again.\n";
    input.set_text(text);
    // Equal ends select nothing and put the caret at byte 51,228, in the middle of a line.
    input.select_range(text.size() / 2, text.size() / 2);
    // Shown and laid out once before the loop, so first-use work stays out of the samples.
    input.show();
    (void)input.element();
    std::vector<double> us;
    us.reserve(1000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        input.edit([](TextModel& m) { m.commit_text(std::nullopt, "x"); });
        // Asking for the rows inside the timed span makes the relayout count; the edit alone would
        // leave it out.
        benchmark::DoNotOptimize(input.element().rows());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    std::sort(us.begin(), us.end());
    // With 1,000 sorted samples this is index 500, the upper of the two middle values.
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["worst_us"] = us.back();
}
BENCHMARK(TypeInto100KbInput)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the variable has to be set
    // before that. A value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<Assets>());
    if (auto started = init(); !started) {
        fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
