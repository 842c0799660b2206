// Icon paint, key dispatch, typing into a long text input and opening a menu on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_bench_main.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/menus/bar.hpp"
#include "vorn-widgets/menus/panel.hpp"
#include "vorn-widgets/navigation/palette/kinds.hpp"
#include "vorn-widgets/navigation/palette/palette.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/theme/theme.hpp"

using namespace vorn_widgets;

namespace {

// Renders the SVG into a fresh mask and tints it: the first paint of an icon at a size.
void IconPaintCold(benchmark::State& state) {
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    const QColor ink = theme::Theme::global().palette.fg.qcolor();
    for (auto _ : state) {
        // Without this, each pass after the first would find the icon in the cache and measure the
        // cached case instead.
        primitives::clear_icon_cache();
        p.drawPixmap(0, 0, primitives::icon_pixmap("icons/git-pull-request-draft.svg", 16, 1.0, ink));
    }
}
BENCHMARK(IconPaintCold);

// A cached icon: the lookup and the blit of the tinted pixmap.
void IconPaintCached(benchmark::State& state) {
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    const QColor ink = theme::Theme::global().palette.fg.qcolor();
    // Fills the cache before timing starts, so the first timed pass is a hit as well.
    p.drawPixmap(0, 0, primitives::icon_pixmap("icons/git-pull-request-draft.svg", 16, 1.0, ink));
    for (auto _ : state)
        p.drawPixmap(0, 0, primitives::icon_pixmap("icons/git-pull-request-draft.svg", 16, 1.0, ink));
}
BENCHMARK(IconPaintCached);

// The whole Icon widget painted through Qt's render path (paint event, painter set-up, cached glyph).
void IconWidgetRender(benchmark::State& state) {
    primitives::Icon icon(primitives::IconName::Bold);
    // No layout gives this lone widget a size, so it takes its own hint; the image below is made
    // to match.
    icon.resize(icon.sizeHint());
    QImage target(icon.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) icon.render(&target);
}
BENCHMARK(IconWidgetRender);

// Ten nested widgets, each with its key context; the binding names the outermost and the innermost, the
// handler sits at the root, so the press resolves across the whole tree.
struct Tree {
    QWidget root;
    QWidget* leaf = nullptr;
    long handled = 0;
    Tree() {
        namespace actions = vorn_qt::actions;
        actions::declare("bench::Deep");
        actions::declare("bench::Shallow");
        // Both bindings take the same keystroke and both contexts hold at the leaf. Only
        // bench::Deep has a handler in this tree, so `handled` grows only when the press gets
        // through to that action.
        actions::keymap().bind("secondary-shift-p", "bench::Shallow", "L0");
        actions::keymap().bind("secondary-shift-p", "bench::Deep", "L0 > L9");
        actions::keymap().bind("secondary-k secondary-s", "bench::Deep", "L9");
        QWidget* at = &root;
        for (int i = 0; i < 10; ++i) {
            // The root itself is L0 and passes 1 to 9 each add a child to the previous widget,
            // which leaves L9 as the leaf. Qt's parent links delete the nine children along with
            // the root.
            at = i == 0 ? at : new QWidget(at);
            actions::set_key_context(at, "L" + std::to_string(i));
        }
        leaf = at;
        leaf->setFocusPolicy(Qt::StrongFocus);
        // The handler keeps `this`, so a Tree must stay at its address; both users hold theirs in
        // a static. The count has just been raised, so the result is true, which reports the press
        // as handled.
        actions::on_action(&root, "bench::Deep", [this] { return ++handled > 0; });
        root.show();
        // Focus goes to a widget in the active window, so the window is shown and activated before
        // the leaf asks for it.
        QApplication::setActiveWindow(&root);
        leaf->setFocus();
    }
};

void KeyDispatchDeep(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count. The
    // static keeps one tree, and one set of its bindings, across those calls.
    static Tree tree;
    auto& dispatcher = vorn_qt::actions::Dispatcher::install();
    // Parsed once ahead of the loop, so the samples hold the dispatch alone. The result is
    // dereferenced unchecked because the text is a fixed literal.
    const auto ks = *vorn_qt::actions::parse_keystroke("ctrl-shift-p");
    // The tree outlives a call, so presses counted by an earlier call must not enter this one's
    // ratio.
    tree.handled = 0;
    for (auto _ : state) benchmark::DoNotOptimize(dispatcher.press(tree.leaf, ks));
    // Handled presses per iteration: 1 when each press ran the handler once, 0 when none reached
    // it. A fast time with a value below 1 means presses were dropped, not that dispatch got
    // quicker.
    state.counters["handled"] = static_cast<double>(tree.handled) / static_cast<double>(state.iterations());
}
BENCHMARK(KeyDispatchDeep);

// The same press as a key event through QApplication (event filter, keystroke conversion, dispatch).
void KeyEventDeep(benchmark::State& state) {
    static Tree tree;
    tree.handled = 0;
    for (auto _ : state) {
        // Built anew on each pass, since delivery can change an event's accepted flag. sendEvent
        // delivers before it returns, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        benchmark::DoNotOptimize(QApplication::sendEvent(tree.leaf, &press));
    }
    state.counters["handled"] = static_cast<double>(tree.handled) / static_cast<double>(state.iterations());
}
BENCHMARK(KeyEventDeep);

// The median and the worst of per-iteration samples in microseconds, as counters.
void report_us(benchmark::State& state, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["worst_us"] = us.back();
}

// One typed character in a 100 KB multi-line text input: the model's replace plus the relayout the next paint
// needs, over 1,000 keystrokes in the middle of the text; the median and the worst keystroke.
void TypeInto100KbInput(benchmark::State& state) {
    forms::text::TextInput input;
    input.set_multi_line(forms::text::Rows{10, 10});
    input.resize(640, 300);
    std::string text;
    while (text.size() < 100 * 1024)
        text += "The quick brown fox jumps over the lazy dog, again and again and again.\n";
    input.set_text(text);
    // The caret sits halfway through the text, so there are about as many lines after the edit as
    // before it.
    input.select_range(text.size() / 2, text.size() / 2);
    input.show();
    (void)input.element();
    std::vector<double> us;
    us.reserve(1000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        input.edit([](forms::text::TextModel& m) { m.commit_text(std::nullopt, "x"); });
        // The rows are read before the clock stops, so the sample covers the relayout and not just
        // the change to the model.
        benchmark::DoNotOptimize(input.element().rows());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    // The samples are kept by hand because the library's own figure is a mean, which would hide a
    // single slow keystroke.
    report_us(state, us);
}
BENCHMARK(TypeInto100KbInput)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Counts the paints of the widgets it watches.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        // Returning false lets the event go on to the widget, so counting does not stop the paint.
        return false;
    }
};

// A word processor's File menu: fourteen entries with bindings, a submenu and dividers.
std::vector<menus::bar::AppMenu> app_menus() {
    namespace actions = vorn_qt::actions;
    using namespace menus::bar;
    // The order matters: the loop below places the submenu and the separators by index into this
    // list.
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
    for (int i = 0; i < 8; ++i)
        recent.items.push_back(MenuAction{"report-" + std::to_string(i) + ".odt", "bench::Open"});
    actions::declare("bench::Open");
    AppMenu menu{"File", {}};
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Each entry gets an action of its own, bench::File0 to bench::File8, so each has its own
        // binding. The recent files share bench::Open, which has none here.
        const std::string action = "bench::File" + std::to_string(i);
        actions::declare(action);
        actions::keymap().bind(file[i].second, action);
        menu.items.push_back(MenuAction{file[i].first, action});
        // The submenu follows "Open…" (index 1); separators follow "Save As…" (3) and "Properties"
        // (6).
        if (i == 1) menu.items.push_back(recent);
        if (i == 3 || i == 6) menu.items.emplace_back(MenuSeparator{});
    }
    return {menu, AppMenu{"Edit", {}}, AppMenu{"View", {}}};
}

void OpenFileMenuToFirstPaint(benchmark::State& state) {
    QWidget window;
    window.resize(1000, 700);
    auto* col = new QVBoxLayout(&window);
    auto* bar = new menus::bar::MenuBar("menu-bar", app_menus());
    col->addWidget(bar);
    col->addStretch(1);
    window.show();
    QApplication::setActiveWindow(&window);
    // Lets the window's own first show and paint finish, so they do not land in the first sample.
    QApplication::processEvents();
    Paints paints;
    std::vector<double> ms;
    ms.reserve(200);
    for (auto _ : state) {
        // Reset on each pass, so the check below speaks for this opening and not for an earlier
        // one.
        paints.count = 0;
        const auto start = std::chrono::steady_clock::now();
        bar->open_title(0, false);
        bar->panel()->redraw();
        auto* level = bar->panel()->level(0);
        // The filter goes on before the repaint, or the paint would be missed. Installing it again
        // on the same widget does not make it count twice, as Qt keeps one entry per filter.
        level->installEventFilter(&paints);
        // repaint() paints before it returns, while update() would only post a request and the
        // paint would fall after the clock stops.
        bar->panel()->level_float(0)->repaint();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (paints.count == 0) {
            state.SkipWithError("the menu panel was not painted");
            break;
        }
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1e3);
        // Closing comes after the sample is taken, so it costs no measured time, and the next pass
        // starts from a closed menu.
        bar->open().close();
        bar->panel()->redraw();
        // Widgets given to deleteLater() are not freed by this loop on its own, since control does
        // not return to the event loop. Sending these events by hand keeps closed panels from
        // piling up over 200 passes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // If the very first opening was not painted there are no samples, and the lines below would
    // read past the end.
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}
BENCHMARK(OpenFileMenuToFirstPaint)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// 2,000 commands in 20 groups, named like a suite's actions.
std::vector<navigation::palette::PaletteGroup> palette_groups() {
    static const char* verbs[] = {"Insert", "Toggle", "Open", "Show", "Format", "Select", "Delete", "Go to"};
    static const char* things[] = {"Table",   "Comment",    "Bookmark", "Footnote", "Heading",
                                   "Picture", "Page Break", "Field",    "Chart",    "Section",
                                   "Column",  "Row",        "Style",    "Frame",    "Index"};
    std::vector<navigation::palette::PaletteGroup> groups;
    for (int g = 0; g < 20; ++g) {
        // The reference holds while the entries are added, because the vector grows only at the
        // next outer pass.
        auto& group =
            groups.emplace_back(navigation::palette::PaletteGroup{"Group " + std::to_string(g), {}});
        for (int i = 0; i < 100; ++i) {
            // The number g * 100 + i is unique, so labels and ids are too even though the words
            // repeat. For g = 3 and i = 5: verb 8 % 8 = 0, thing 26 % 15 = 11, which gives "Insert
            // Row 305".
            const std::string label = std::string(verbs[(g + i) % 8]) + " " + things[(g * 7 + i) % 15] + " " +
                                      std::to_string(g * 100 + i);
            group.entries.push_back({"bench::Command" + std::to_string(g * 100 + i), label});
        }
    }
    return groups;
}

// One keystroke's filtering of 2,000 commands: the trimmed query matched and ranked into sections, for the
// queries a user types on the way to "ins tab".
void PaletteFilter2000(benchmark::State& state) {
    const auto groups = palette_groups();
    const std::vector<std::string> recent;
    const std::string typed = "ins tab";
    std::vector<double> us;
    std::size_t k = 0;
    for (auto _ : state) {
        // The length runs from 1 to 7 and starts over: "i", "in", "ins" and so on to "ins tab",
        // then "i" again. The 700 iterations give each prefix 100 samples. The string is built
        // before the clock starts.
        const std::string query = typed.substr(0, 1 + k++ % typed.size());
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            navigation::palette::palette_sections("command-palette", query, groups, recent, "Recent"));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    report_us(state, us);
}
BENCHMARK(PaletteFilter2000)->Iterations(700)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same keystroke in the open palette: filtering plus the rows it lays out again.
void PaletteKeystroke2000(benchmark::State& state) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto* palette = new navigation::palette::kinds::CommandPalette(
        "command-palette", [] {}, &window);
    // The temporary vector lives until the loop ends, so its titles and entries can be moved out
    // instead of copied.
    for (auto& g : palette_groups()) palette->group(std::move(g.title), std::move(g.entries));
    palette->open();
    // Opening the palette and its first paint are dealt with here, ahead of the first sample.
    QCoreApplication::processEvents();
    const std::string typed = "ins tab";
    std::vector<double> us;
    std::size_t k = 0;
    for (auto _ : state) {
        const std::string query = typed.substr(0, 1 + k++ % typed.size());
        const auto start = std::chrono::steady_clock::now();
        palette->query()->set_text(query);
        // A changed layout is normally redone on a later event; activate() does it at once, inside
        // the timed span.
        palette->layout()->activate();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
        // Events left by this keystroke, such as paints, run outside the clock and before the next
        // sample begins.
        QCoreApplication::processEvents();
    }
    report_us(state, us);
    // Deleted while its parent window is still alive; the palette then leaves the window's child
    // list, so the window does not delete it a second time.
    delete palette;
}
// Seventy iterations are ten rounds of the seven prefixes. The time column is in milliseconds, the
// two counters in microseconds.
BENCHMARK(PaletteKeystroke2000)->Iterations(70)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorn_bench::run_kit_benchmarks(argc, argv); }
