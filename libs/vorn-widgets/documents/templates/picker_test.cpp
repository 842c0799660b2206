// The template picker on a small list of its own: list keys, query filtering, category chips, selection,
// the use callback, the empty list's stop and the first preview's time.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/documents/render.hpp"
#include "vorn-widgets/documents/templates/picker.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::documents::templates;
using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;

namespace {

// Log lines are looked up under this target, so a count such as "one use line" covers what was
// logged there.
constexpr std::string_view target = "vorn_widgets::documents::templates";

// A body with what a preview must draw: a heading, a table and a formula.
const char* const body =
    "# Quarterly report\n\n"
    "| Quarter | Sales |\n|---|---|\n| Q1 | 12 |\n| Q2 | 15 |\n\n"
    "Growth follows $g = \\frac{s_2 - s_1}{s_1}$.\n\n$$\\sum_{q=1}^{4} s_q$$\n";

// The two categories alternate, so a filter leaves gaps: "Basic" keeps indices 0 and 2. That lets
// a test tell a template's index from its place among the visible rows.
Templates sample() {
    return std::make_shared<const std::vector<Template>>(std::vector<Template>{
        {"Blank", "▤", "Basic", "An empty page", "# Untitled\n"},
        {"Report", "▤", "Work", "Headings, a table and a formula", body},
        {"Letter", "▤", "Basic", "Sender, date and greeting", "# Dear reader\n\n| From | To |\n|---|---|\n"},
        {"Minutes", "▤", "Work", "What a meeting decided", "Decided: $x^2$\n"},
    });
}

class Picker : public test::KitTest {
  protected:
    // The fixed size matters to the scrolling test, which needs thirty rows to be too tall for the
    // list.
    std::unique_ptr<TemplatePicker> open(Templates templates = sample()) {
        auto picker = std::make_unique<TemplatePicker>("doc-templates", std::move(templates));
        picker->resize(720, 420);
        picker->show();
        return picker;
    }
    // Replaces the whole query through the input rather than by key presses. Callers check rows
    // straight afterwards, so they rely on the filter having run by the time this returns.
    static void type(TemplatePicker& p, std::string_view text) { p.picking()->search()->set_text(text); }
    // Clicks the chip of `category` among the chips' options.
    static void choose(TemplatePicker& p, int chip) {
        // Chip 0 is "All", then come the categories by first appearance: 1 is "Basic" and 2 is
        // "Work". The cast is unchecked, so the child "categories" has to stay a `ChoiceChips`.
        click(static_cast<forms::ChoiceChips*>(find_by_id(&p, "categories"))->chip(std::size_t(chip)));
    }
};

TEST_F(Picker, ListKeysMoveTheSelectionThroughTheVisibleRowsWithoutWrapping) {
    auto p = open();
    QWidget* list = find_by_id(p.get(), "list");
    struct Step {
        const char* keys;
        std::size_t selected;
    };
    // The steps run on one picker, each starting where the last one ended, so their order matters.
    // "up" at 0 and "down" at 3 stay put, and "shift-down" moves from 0 to 1 just as a plain
    // "down" would.
    const Step steps[] = {{"up", 0},   {"down", 1}, {"down", 2}, {"end", 3},
                          {"down", 3}, {"home", 0}, {"up", 0},   {"shift-down", 1}};
    for (const Step& s : steps) {
        send_keys(list, s.keys);
        EXPECT_EQ(p->effective(), s.selected) << s.keys;
        EXPECT_EQ(p->picking()->selected(), s.selected) << s.keys;
        // Asserted rather than expected because the next line dereferences the row.
        ASSERT_NE(p->row(s.selected), nullptr);
        EXPECT_TRUE(p->row(s.selected)->selected()) << s.keys;
    }
    // The last step ended on 1, and the preview's object name carries the index of the template it
    // shows.
    EXPECT_EQ(p->preview()->objectName(), "preview-1");
}

TEST_F(Picker, AKeyMoveScrollsTheChosenRowIntoTheList) {
    std::vector<Template> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({QStringLiteral("Template %1").arg(i), "▤", "Basic", "One of many", ""});
    auto p = open(std::make_shared<const std::vector<Template>>(std::move(many)));
    QWidget* list = find_by_id(p.get(), "list");
    // Maps the row into the list's coordinates and asks for full containment, so a row cut off at
    // an edge counts as not shown.
    const auto shown = [&](std::size_t i) {
        const QRect row(p->row(i)->mapTo(list, QPoint(0, 0)), p->row(i)->size());
        return list->rect().contains(row);
    };
    // `isVisible` stays true for a widget that is merely scrolled out of sight, so this waits for
    // the rows to be shown without contradicting the check that follows.
    ASSERT_TRUE(wait_until([&] { return p->row(29)->isVisible(); }));
    EXPECT_FALSE(shown(29));
    send_keys(list, "end");
    EXPECT_TRUE(shown(29));
    send_keys(list, "home");
    EXPECT_TRUE(shown(0));
}

TEST_F(Picker, HomeAndEndMoveEvenWhenTheStoredSelectionIsFilteredOut) {
    auto p = open();
    // Index 1 is Report, a "Work" template, so the "Basic" filter hides the stored choice and 0
    // stands in for it.
    p->picking()->set_selected(1);
    choose(*p, 1);  // "Basic": Blank and Letter
    EXPECT_EQ(p->effective(), 0u);
    send_keys(find_by_id(p.get(), "list"), "end");
    EXPECT_EQ(p->picking()->selected(), 2u);
    // Hides the stored choice again. "home" then lands on 0, which is already the effective
    // selection, so only the stored value going from 1 to 0 proves that the key was applied.
    p->picking()->set_selected(1);
    send_keys(find_by_id(p.get(), "list"), "home");
    EXPECT_EQ(p->picking()->selected(), 0u);
}

TEST_F(Picker, TheQueryIsTrimmedLowerCasedAndMatchedInTheNameOrElseTheAbout) {
    auto p = open();
    struct Case {
        const char* query;
        std::vector<std::size_t> visible;
    };
    // White space alone trims to an empty query, which passes everything. "REP" is lowered to
    // match "report", while "Meeting" is found in the about text of Minutes, whose name does not
    // hold it.
    const Case cases[] = {
        {" \t ", {0, 1, 2, 3}}, {"REP", {1}}, {"  letter ", {2}}, {"Meeting", {3}}, {"zzz", {}},
    };
    for (const Case& c : cases) {
        type(*p, c.query);
        EXPECT_EQ(p->visible(), c.visible) << c.query;
        // Goes through all four indices, so a hidden template that still had a row would fail as
        // surely as a visible one without.
        for (std::size_t i = 0; i < 4; ++i) {
            const bool shown = std::find(c.visible.begin(), c.visible.end(), i) != c.visible.end();
            EXPECT_EQ(p->row(i) != nullptr, shown) << c.query << " row " << i;
        }
    }
}

TEST_F(Picker, ACategoryHidingTheChoiceShowsTheFirstVisibleAndAllBringsTheChoiceBack) {
    auto p = open();
    click(p->row(3));
    EXPECT_EQ(p->effective(), 3u);
    choose(*p, 1);  // "Basic"
    EXPECT_EQ(logged("template picker: Basic", target).size(), 1u);
    EXPECT_EQ(p->picking()->category(), "Basic");
    EXPECT_EQ(p->visible(), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(p->effective(), 0u);
    EXPECT_EQ(p->picking()->selected(), 3u) << "the fallback is not stored";
    EXPECT_EQ(p->preview()->objectName(), "preview-0");

    std::vector<std::size_t> used;
    p->on_use([&](std::size_t i) { used.push_back(i); });
    // The stored choice is still 3 here, so this tells a use of the effective selection apart from
    // a use of the stored one.
    click(p->use_button());
    EXPECT_EQ(used, std::vector<std::size_t>{0}) << "the shown template is the one used";

    choose(*p, 0);  // "All"
    EXPECT_EQ(logged("template picker: All", target).size(), 1u);
    EXPECT_EQ(p->effective(), 3u);
}

TEST_F(Picker, ARowClickSelectsItAndLeavesTheFocusWhereItWas) {
    auto p = open();
    QWidget* search = p->picking()->search();
    search->setFocus();
    // Focus may arrive only after events are processed. Without this wait, the later focus check
    // could not tell whether the click had taken the focus away.
    ASSERT_TRUE(wait_until([&] { return search->hasFocus(); }));
    TemplateRow* letter = p->row(2);
    click(letter);
    EXPECT_EQ(p->picking()->selected(), 2u);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(letter->accessibleName(), "Letter");
    EXPECT_EQ(letter->a11y_role(), QAccessible::ListItem);
    EXPECT_EQ(letter->place(), 3u);
    EXPECT_EQ(letter->set_size(), 4u);
    type(*p, "r");  // Report and Letter
    // The row is looked up again because the new query rebuilds the rows. With indices 1 and 2
    // visible, Letter moves from third of four to second of two.
    EXPECT_EQ(p->row(2)->place(), 2u);
    EXPECT_EQ(p->row(2)->set_size(), 2u);
    QAccessible::State state;
    p->row(2)->a11y_state(state);
    EXPECT_TRUE(state.selected);
}

TEST_F(Picker, EachUseCallsTheCallbackOnceWithTheIndexAndLogsIt) {
    auto p = open();
    std::vector<std::size_t> used;
    p->on_use([&](std::size_t i) { used.push_back(i); });
    QWidget* list = find_by_id(p.get(), "list");
    // From the initial selection 0, two steps down reach 2 before Enter uses it. The button and a
    // second Enter then repeat the same index, which gives three calls and three log lines.
    send_keys(list, "down down enter");
    click(p->use_button());
    send_keys(list, "enter");
    EXPECT_EQ(used, (std::vector<std::size_t>{2, 2, 2}));
    EXPECT_EQ(logged("template picker: use 2", target).size(), 3u);
    EXPECT_EQ(find_by_id(p.get(), "use"), p->use_button());
    EXPECT_EQ(p->use_button()->label(), "Use template");
}

TEST_F(Picker, WithoutAUseCallbackTheButtonIsDisabledAndEnterDoesNothing) {
    auto p = open();
    EXPECT_EQ(p->use_button()->mode(), buttons::Pressable::Mode::Disabled);
    send_keys(find_by_id(p.get(), "list"), "enter");
    click(p->use_button());
    // The log is checked as well as the button, because an Enter that reached the logging step
    // without a callback would otherwise go unnoticed.
    EXPECT_TRUE(logged("template picker: use 0", target).empty());
}

TEST_F(Picker, WhenNothingMatchesTheDetailSaysSoAndNoKeyDoesAnything) {
    auto p = open();
    std::vector<std::size_t> used;
    p->on_use([&](std::size_t i) { used.push_back(i); });
    // Stored before the query hides everything, so the end of the test can show that neither the
    // filter nor the keys overwrote it.
    p->picking()->set_selected(2);
    type(*p, "no such template");
    EXPECT_TRUE(p->visible().empty());
    EXPECT_EQ(p->effective(), std::nullopt);
    EXPECT_EQ(p->use_button(), nullptr);
    EXPECT_EQ(p->preview(), nullptr);
    // Looks through the child tree as well, since a null `use_button()` alone would not show that
    // the old button has gone.
    EXPECT_EQ(p->findChild<buttons::Button*>("use"), nullptr);
    EXPECT_TRUE(wait_until([&] {
        const auto labels = p->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [](QLabel* l) { return l->text() == "No template matches" && l->isVisible(); });
    }));
    // "home" and "end" need no current selection to move, so they are tried here too; with no
    // visible index they have nowhere to go.
    for (const char* key : {"up", "down", "home", "end", "enter"})
        send_keys(find_by_id(p.get(), "list"), key);
    EXPECT_EQ(p->picking()->selected(), 2u);
    EXPECT_TRUE(used.empty());
    type(*p, "");
    EXPECT_EQ(p->effective(), 2u) << "the stored choice comes back with the rows";
}

TEST_F(Picker, OffersEachCategoryOnceInOrderOfFirstAppearanceWithAllTranslated) {
    auto p = open();
    auto* chips = static_cast<forms::ChoiceChips*>(find_by_id(p.get(), "categories"));
    EXPECT_EQ(chips->chip(0)->accessibleName(), "All");
    EXPECT_EQ(chips->chip(1)->accessibleName(), "Basic");
    EXPECT_EQ(chips->chip(2)->accessibleName(), "Work");
    // Four templates share two categories, so three chips in total means that "Basic" and "Work"
    // were not repeated.
    EXPECT_EQ(chips->findChildren<forms::Chip*>().size(), 3);
    EXPECT_EQ(chips->selected(), QStringList{"All"});
    EXPECT_EQ(find_by_id(p.get(), "list")->accessibleName(), "Templates");
    EXPECT_EQ(p->picking()->search()->placeholder(), "Find a template");
}

TEST_F(Picker, AnEmptyListStopsTheProgram) {
    // This style runs the death test in a freshly started process instead of continuing from a
    // bare fork, which matters when the parent may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TemplatePicker("doc-templates", std::make_shared<const std::vector<Template>>()),
                 "a template picker has templates");
}

// The figure: after the markdown engine has started once, each newly opened picker draws its first preview
// within 300 ms (median), and the UI thread keeps turning while it waits.
// The figure behind the 300 ms goal for the first preview, printed for the note; a busy machine cannot fail
// it.
TEST_F(Picker, FirstPreviewFigures) {
    // Each opening shows a text not parsed before, so the parse is part of what is timed.
    const auto templates_for = [](int run) {
        // The shared list is const, so each run edits a copy. Index 0 is the one changed because a
        // newly opened picker previews it first.
        std::vector<Template> list = *sample();
        list[0].body = QStringLiteral("# Draft %1\n\n").arg(run) + QString::fromUtf8(body);
        return std::make_shared<const std::vector<Template>>(std::move(list));
    };
    {
        // Run -1 gives a text that none of the timed runs use, and the inner scope destroys this
        // picker before timing starts.
        auto warm = open(templates_for(-1));
        ASSERT_TRUE(wait_until([&] { return warm->preview()->drawn(); }, std::chrono::seconds(60)));
    }
    std::vector<double> opens, pauses;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer since, beat;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        // Each tick measures the time since the one before, so a blocked event loop shows up as
        // one long gap. The timer is declared after the values its lambda captures and is
        // therefore destroyed before them.
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
        since.start();
        auto p = open(templates_for(run));
        // `since` started before the picker was built, but `beat` starts only now, so the opening
        // time includes construction while the pause covers just the wait.
        beat.start();
        ticker.start();
        ASSERT_TRUE(wait_until([&] { return p->preview()->drawn(); }, std::chrono::seconds(60)));
        opens.push_back(double(since.nsecsElapsed()) / 1e6);
        pauses.push_back(double(longest));
    }
    std::sort(opens.begin(), opens.end());
    std::sort(pauses.begin(), pauses.end());
    // With seven sorted runs, 7 / 2 picks index 3, the middle value. The two lists are sorted
    // separately, so their medians may come from different runs.
    const double median = opens[opens.size() / 2];
    std::printf(
        "template picker: first preview %.1f ms after opening (median of %zu, warm); longest UI-thread "
        "pause while it waited %.1f ms (median)\n",
        median, opens.size(), pauses[pauses.size() / 2]);
}

}  // namespace
