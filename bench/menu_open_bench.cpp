// Opening the File menu of a window's menu bar, from the call that opens it to the first paint of its panel:
// the menu's rows converted from the app's menu with their key captions, the level built and raised, focus
// taken, and the panel painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/menus/panel.hpp"
#include "vorn-widgets/primitives/layer.hpp"

using namespace vorn_widgets;

namespace {

// Counts the paints of the widgets it watches.
struct Paints : QObject {
    int count = 0;
    // Runs before the widget handles the event; returning false lets the paint go ahead, so
    // counting does not alter what is timed.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A word processor's File menu: fourteen entries with bindings, a submenu and dividers.
std::vector<menus::bar::AppMenu> app_menus() {
    namespace actions = vorn_qt::actions;
    using namespace menus::bar;
    // Order matters: the loop below places the submenu and dividers by index in this list.
    const std::vector<std::pair<const char*, const char*>> file = {{"New", "secondary-n"},
                                                                   {"Open…", "secondary-o"},
                                                                   {"Save", "secondary-s"},
                                                                   {"Save As…", "secondary-shift-s"},
                                                                   {"Export as PDF…", "secondary-e"},
                                                                   {"Print…", "secondary-p"},
                                                                   {"Properties", "secondary-i"},
                                                                   {"Close", "secondary-w"},
                                                                   {"Quit", "secondary-q"}};
    AppMenu recent{"Open Recent", {}};
    // The eight entries, report-0.odt to report-7.odt, share one action, which is declared once
    // below.
    for (int i = 0; i < 8; ++i)
        recent.items.push_back(MenuAction{"report-" + std::to_string(i) + ".odt", "bench::Open"});
    actions::declare("bench::Open");
    AppMenu menu{"File", {}};
    // Each entry gets its own action, declared and then bound to its key. The submenu follows Open
    // (index 1), and dividers follow Save As (3) and Properties (6), which gives 9 + 1 + 2 = 12
    // items.
    for (std::size_t i = 0; i < file.size(); ++i) {
        const std::string action = "bench::File" + std::to_string(i);
        actions::declare(action);
        actions::keymap().bind(file[i].second, action);
        menu.items.push_back(MenuAction{file[i].first, action});
        if (i == 1) menu.items.push_back(recent);
        if (i == 3 || i == 6) menu.items.push_back(MenuSeparator{});
    }
    return {menu, AppMenu{"Edit", {}}, AppMenu{"View", {}}};
}

// Measures each opening by hand and leaves closing and clean-up out of the figure. The window is
// built once, so the samples show reopening a menu in a window that is already on screen.
void OpenFileMenuToFirstPaint(benchmark::State& state) {
    QWidget window;
    window.resize(1000, 700);
    auto* col = new QVBoxLayout(&window);
    auto* bar = new menus::bar::MenuBar("menu-bar", app_menus());
    // The layout gives the bar to the window as its parent, so the window deletes it.
    col->addWidget(bar);
    col->addStretch(1);
    window.show();
    QApplication::setActiveWindow(&window);
    // Handles the events of showing the window now, so that they do not fall into the first
    // sample.
    QApplication::processEvents();
    Paints paints;
    std::vector<double> ms;
    ms.reserve(200);
    for (auto _ : state) {
        paints.count = 0;
        const auto start = std::chrono::steady_clock::now();
        // Index 0 is the File menu, the first one app_menus() returns.
        bar->open_title(0, false);
        bar->panel()->redraw();
        auto* level = bar->panel()->level(0);
        // Installed after the redraw, once the level can be fetched, and again on each pass
        // because the panel is closed in between. Qt does not register the same filter twice on
        // one object, so a level that is reused still counts each paint once.
        level->installEventFilter(&paints);
        // repaint() paints before it returns, whereas update() would only queue the paint and the
        // clock would stop too early.
        bar->panel()->level_float(0)->repaint();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // With no paint seen, the time would cover only building the menu, so the run is given up
        // rather than reported.
        if (paints.count == 0) {
            state.SkipWithError("the menu panel was not painted");
            break;
        }
        // The library wants seconds; the samples kept for the counters are in milliseconds.
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1e3);
        bar->open().close();
        bar->panel()->redraw();
        // No event loop runs between passes, so widgets awaiting deferred deletion are deleted
        // here; otherwise they could pile up over the 200 openings.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Empty when the first pass failed; indexing the samples or calling back() would then be
    // undefined.
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    // With 200 samples this is index 100, the upper of the two middle values.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}
BENCHMARK(OpenFileMenuToFirstPaint)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed; a value already in
    // the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<Assets>());
    if (auto started = init(); !started) {
        fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    // QApplication has already removed the Qt options from argv, so the library parses what
    // remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
