// The find bar's bookkeeping over scripted views: counting, placing steps, abandoned and queued searches,
// the fingerprint that marks the list stale, replacing, and which tab the bar belongs to.
#include "vorn-office/find/finder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "vorn-office/tests/scripted_tabs.hpp"
#include "vorn-widgets/editor/find.hpp"
#include "vorn-widgets/theme/theme.hpp"

using namespace vorn_office;
using namespace vorn_office::find;
using vorn_lok::client::TwipRect;
using vorn_lok::view::LokView;
using vorn_qt::testing::logged;

namespace {

// The three differ only in their second number (200, 900, 1600), so that number decides which
// index a step's rectangle is given.
const std::vector<TwipRect> kThree = {{100, 200, 300, 40}, {100, 900, 300, 40}, {100, 1600, 300, 40}};

// Opens tab 1 as the active one and swaps the fingerprint reader for a recorder. No undo list is
// read here: a test that needs an answer hands it over by calling fingerprint_arrived itself.
class Finder : public vorn_office::testing::ScriptedTabs {
  protected:
    void SetUp() override {
        ScriptedTabs::SetUp();
        set_fingerprint_reader([this](OfficeHost&, std::uint64_t view, std::uint64_t serial, bool all) {
            reads_.emplace_back(view, serial, all);
        });
        add_tab(1);
        host_->office().active_tab = 1;
    }
    void TearDown() override {
        // The recording lambda captures this fixture, so it has to be dropped before the fixture
        // is destroyed.
        set_fingerprint_reader({});
        ScriptedTabs::TearDown();
    }

    LokView& view(std::uint64_t id = 1) { return ScriptedTabs::view(id); }
    // Valid only while a bar is open: show_finder creates the state, and close_finder or a reset
    // of the slot destroys it.
    FinderState& finder() { return *host_->office().finder; }

    // The engine reports a search outcome; the engine selects the first rectangle, as a step does.
    void outcome(const std::vector<TwipRect>& rects, std::uint64_t id = 1) {
        LokView& v = view(id);
        // The raised counter presents this as a new search outcome. Tests that change only the
        // selection or the edit number call view_changed without raising it.
        v.shown.search_events += 1;
        v.shown.search_rects = rects;
        // A count that finds something leaves its first match selected, and an empty result clears
        // the selection.
        v.selection_rects = rects.empty() ? std::vector<TwipRect>{} : std::vector<TwipRect>{rects.front()};
        view_changed(*host_, id);
    }
    void open_and_type(const std::string& query) {
        show_finder(*host_);
        // Setting the text starts a count at once, without Enter, so one search is pending when
        // this returns.
        finder().query->set_text(query);
    }
    QString shown_status() {
        // Drawing first makes the text read back belong to the present state and not to an earlier
        // draw.
        draw_finder(*host_, host_->window());
        return finder().bar->status_text();
    }
    // The commands the view's lane sent, in order.
    std::vector<std::string> sent(std::size_t count, std::uint64_t id = 1) {
        auto commands = [&] {
            std::vector<std::string> lines;
            for (auto& call : engines_[id]->calls())
                if (call.starts_with("commands")) lines.push_back(call);
            return lines;
        };
        // Commands reach the engine through the view's lane after the call that asked for them has
        // returned, hence the wait. It ends at count or more, and the whole list is returned, so
        // an exact comparison also catches an extra command that has arrived by then.
        EXPECT_TRUE(wait_until([&] { return commands().size() >= count; }, std::chrono::seconds(30)));
        return commands();
    }

    // The view, edit serial and from-a-count flag of each fingerprint read, in the order they were
    // asked for.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>> reads_;
};

// A step's outcome is a single rectangle that is looked up in the counted list: kThree[1] is found
// at index 1, which the bar shows as "2 of 3". The list itself stays at three.
TEST_F(Finder, TheCountComesFromAFindAllAndAStepIsPlacedAmongTheMatches) {
    open_and_type("cat");
    ASSERT_EQ(finder().pending.size(), 1u);
    outcome(kThree);
    EXPECT_EQ(finder().matches, kThree);
    EXPECT_EQ(shown_status(), "3 found");
    EXPECT_EQ(logged("vorn-doc: 3 matches, at None", "vorn_office::find").size(), 1u);

    step_finder(*host_, true);
    outcome({kThree[1]});
    EXPECT_EQ(finder().current, 1u);
    EXPECT_EQ(finder().matches.size(), 3u);
    EXPECT_EQ(shown_status(), "2 of 3");
    EXPECT_EQ(logged("vorn-doc: 3 matches, at Some(1)", "vorn_office::find").size(), 1u);
    EXPECT_EQ(host_->back_positions, 1);  // only the first step remembers where the user was

    step_finder(*host_, true);
    outcome({kThree[2]});
    EXPECT_EQ(host_->back_positions, 1);

    // The cursor moved away from the match: the plain total again.
    view().selection_rects = {{5, 5, 10, 10}};
    view_changed(*host_, 1);
    // The selection no longer equals a listed match, so the place is dropped while the list and
    // its total stay.
    EXPECT_EQ(finder().current, std::nullopt);
    EXPECT_EQ(shown_status(), "3 found");
    // The third argument separates the count (1) from the two steps (0). The selection change in
    // between sent nothing.
    EXPECT_EQ(sent(3), (std::vector<std::string>{"commands find.run(cat,false,1,256,0,1)",
                                                 "commands find.run(cat,false,0,256,0,1)",
                                                 "commands find.run(cat,false,0,256,0,1)"}));
}

// Each change of the query starts its own count, and outcomes are matched to the pending searches
// in the order they were asked for. The first outcome, with four rectangles, therefore belongs to
// "c" and is dropped; the second, with two, belongs to "ca" and is kept.
TEST_F(Finder, TheLateOutcomeOfAnAbandonedSearchIsNobodysAndKeepsTheNewerCount) {
    open_and_type("c");
    finder().query->set_text("ca");
    // The abandoned search stays in the list, because its outcome still arrives and has to be
    // taken off before the newer one.
    ASSERT_EQ(finder().pending.size(), 2u);
    outcome({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}});
    EXPECT_TRUE(finder().matches.empty());
    EXPECT_EQ(logged("vorn-doc: a search outcome nobody asked for", "vorn_office::find").size(), 1u);
    outcome({kThree[0], kThree[1]});
    EXPECT_EQ(finder().matches.size(), 2u);
    // With nothing pending an outcome is nobody's too.
    outcome(kThree);
    EXPECT_EQ(finder().matches.size(), 2u);
}

// While a count is pending there is no list to place a step in, so steps are queued by direction:
// Enter adds true (forward), the explicit call adds false (backward). The count's outcome sends
// both at once, leaving two searches pending.
TEST_F(Finder, StepsAskedForWhileCountingWaitAndRunInOrderAfterTheCount) {
    open_and_type("cat");
    finder().query->submit();
    step_finder(*host_, false);
    EXPECT_EQ(finder().queued_steps, (std::deque<bool>{true, false}));
    EXPECT_EQ(finder().pending.size(), 1u);
    outcome(kThree);
    EXPECT_TRUE(finder().queued_steps.empty());
    ASSERT_EQ(finder().pending.size(), 2u);
    EXPECT_EQ(finder().pending[0].kind, SearchKind::SingleStep);
    EXPECT_EQ(sent(3), (std::vector<std::string>{"commands find.run(cat,false,1,256,0,1)",
                                                 "commands find.run(cat,false,0,256,0,1)",
                                                 "commands find.run(cat,true,0,256,0,1)"}));
}

TEST_F(Finder, AStepOutsideTheListShowsTheTotalAndAStepWithNoResultEmptiesIt) {
    open_and_type("cat");
    outcome(kThree);
    step_finder(*host_, true);
    view().geometry.scroll_y = 0;
    // Its second number, 30000, matches none of the three, so the step gets no index and the total
    // remains.
    const TwipRect elsewhere{100, 30000, 300, 40};
    outcome({elsewhere});
    EXPECT_EQ(finder().current, std::nullopt);
    EXPECT_EQ(shown_status(), "3 found");
    step_finder(*host_, true);
    // A step that finds nothing shows that the counted list no longer holds, so the list is
    // emptied instead of keeping the total of 3.
    outcome({});
    EXPECT_TRUE(finder().matches.empty());
    EXPECT_EQ(shown_status(), "No results");
}

TEST_F(Finder, AnEmptyQueryEmptiesTheCountAndSendsNothing) {
    open_and_type("cat");
    outcome(kThree);
    // The list empties at once, with no outcome to wait for, since an empty query is not searched.
    finder().query->set_text("");
    EXPECT_TRUE(finder().matches.empty());
    step_finder(*host_, true);
    EXPECT_TRUE(finder().pending.empty());
    // The one command is the count for "cat"; neither the empty text nor the step after it added
    // another.
    EXPECT_EQ(sent(1).size(), 1u);
}

// The arguments are the query, backward, the command, 256 or 0 for ignoring or matching case, 16
// or 0 for whole words, and 2 or 1 for a regular expression or plain text. The last case sets all
// three options and so ends in 0, 16, 2.
TEST_F(Finder, SearchArgumentsCarryTheOptionsAsTheEngineReadsThem) {
    open_and_type("a.b");
    struct Case {
        vorn_widgets::editor::find::FindOptions options;
        char command;
        bool backward;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{}, '1', false, {"a.b", "false", "1", "256", "0", "1"}},
        {{.case_ = true}, '0', true, {"a.b", "true", "0", "0", "0", "1"}},
        {{.word = true}, '2', false, {"a.b", "false", "2", "256", "16", "1"}},
        {{.case_ = true, .word = true, .regex = true}, '3', false, {"a.b", "false", "3", "0", "16", "2"}},
    };
    for (const Case& c : cases) {
        finder().options = c.options;
        EXPECT_EQ(search_arguments(*host_, c.command, c.backward), c.args) << c.options.debug();
    }
    host_->office().active_tab = 7;  // no such tab
    // Without a tab there is no view to search in, so the result is nullopt and not a list of
    // defaults.
    EXPECT_EQ(search_arguments(*host_, '1', false), std::nullopt);
}

// A list for another view or from an edit before the one held is ignored. Otherwise it replaces
// the one held, and it marks the count stale only if its serial is higher, its text differs and it
// was not read for a count. "Typing b" at edit 6 is stale; at edit 5 it is merely stored.
TEST_F(Finder, TheFingerprintMarksTheListStaleOnlyForANewerDifferentUndoList) {
    struct Case {
        const char* name;
        bool stale_before;
        std::uint64_t view;
        std::uint64_t serial;
        bool from_find_all;
        const char* text;
        bool stale;
        const char* kept;
        std::uint64_t kept_serial;
    };
    // The bar holds the undo list "Typing a" taken at edit 5.
    const std::vector<Case> cases = {
        {"a newer different list", false, 1, 6, false, "Typing b", true, "Typing b", 6},
        {"a newer equal list", false, 1, 6, false, "Typing a", false, "Typing a", 6},
        {"a different list at the same edit", false, 1, 5, false, "Typing b", false, "Typing b", 5},
        {"an older list", false, 1, 4, false, "Typing b", false, "Typing a", 5},
        {"a list for another view", false, 2, 9, false, "Typing b", false, "Typing a", 5},
        {"a list after a count", true, 1, 7, true, "Typing c", false, "Typing c", 7},
        {"a longer list", false, 1, 6, false, "Typing a, Typing a", true, "Typing a, Typing a", 6},
    };
    for (const Case& c : cases) {
        // show_finder keeps an open bar on the same tab, so without the reset a case would start
        // from the state the previous one left.
        host_->office().finder.reset();
        show_finder(*host_);
        finder().fingerprint = "Typing a";
        finder().fingerprint_serial = 5;
        finder().stale = c.stale_before;
        // The log check below counts lines, so those of earlier cases must be gone.
        vorn_platform::logging::capture_log::clear();
        fingerprint_arrived(*host_, std::string(c.text), c.view, c.serial, c.from_find_all);
        EXPECT_EQ(finder().stale, c.stale) << c.name;
        EXPECT_EQ(finder().fingerprint, c.kept) << c.name;
        EXPECT_EQ(finder().fingerprint_serial, c.kept_serial) << c.name;
        // The line is logged when the count turns stale, which only the first and the last case
        // do.
        EXPECT_EQ(logged("vorn-doc: the text changed under the finder", "vorn_office::find").size(),
                  c.stale && !c.stale_before ? 1u : 0u)
            << c.name;
    }
    // The first list after opening is the baseline, and a failed read changes nothing but shows the error.
    host_->office().finder.reset();
    show_finder(*host_);
    // Opening the bar asks for a read by itself, at serial 0 because no edit has been applied yet.
    EXPECT_EQ(reads_.back(), std::make_tuple(1u, 0u, false));
    // Serial 3 is newer than 0, yet nothing turns stale: there is no earlier list to differ from.
    fingerprint_arrived(*host_, std::string("Typing a"), 1, 3, false);
    EXPECT_FALSE(finder().stale);
    fingerprint_arrived(*host_, vorn::fail(vorn::Error{vorn::ErrorKind::Other, "the worker hung up"}), 1, 4,
                        false);
    EXPECT_EQ(finder().fingerprint, "Typing a");
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_EQ(host_->toasts().back().message, "the worker hung up");
}

TEST_F(Finder, AnEditReadsTheFingerprintAndAStaleListCountsAgainFirst) {
    open_and_type("cat");
    outcome(kThree);
    EXPECT_EQ(reads_.back(), std::make_tuple(1u, 0u, true));  // a count takes a fresh fingerprint
    fingerprint_arrived(*host_, std::string("Typing x"), 1, 0, true);

    // A higher edit number makes view_changed ask for the undo list, this time with the
    // from-a-count flag false.
    view().edits_applied = 2;
    view_changed(*host_, 1);
    EXPECT_EQ(reads_.back(), std::make_tuple(1u, 2u, false));
    fingerprint_arrived(*host_, std::string("Typing x, Typing y"), 1, 2, false);
    EXPECT_TRUE(finder().stale);
    EXPECT_EQ(shown_status(), "Edited. Enter counts again.");

    finder().query->submit();  // Enter counts instead of stepping
    ASSERT_EQ(finder().pending.size(), 1u);
    EXPECT_EQ(finder().pending[0].kind, SearchKind::FindAll);
    // The outcome clears the stale mark by itself; the fingerprint read that this count asks for
    // is not answered in this test.
    outcome({kThree[0]});
    EXPECT_FALSE(finder().stale);
    EXPECT_EQ(finder().fingerprint_serial, 2u);
    EXPECT_EQ(shown_status(), "1 found");
}

// Replacing one needs a selected match, so the first press only steps to one and the second
// replaces it. Both kinds of replace are followed by a new count, because the old rectangles no
// longer fit the text.
TEST_F(Finder, ReplaceSelectsAMatchFirstAndReplaceAllRecounts) {
    open_and_type("cat");
    outcome(kThree);
    // The replacement text lives in the replace row, which fold_replace creates and removes.
    run_replace(*host_, false);  // no replace row: nothing
    EXPECT_TRUE(finder().pending.empty());
    fold_replace(*host_, true);
    ASSERT_TRUE(finder().replacement);
    finder().replacement->set_text("dog");

    run_replace(*host_, false);  // the first press selects a match
    ASSERT_EQ(finder().pending.size(), 1u);
    EXPECT_EQ(finder().pending[0].kind, SearchKind::SingleStep);
    outcome({kThree[0]});
    // With index 0 current, the next press has a match to replace and does not step again.
    EXPECT_EQ(finder().current, 0u);

    run_replace(*host_, false);
    EXPECT_EQ(finder().pending.size(), 1u);  // the replacement is untracked; the recount is
    outcome({kThree[1], kThree[2]});
    EXPECT_EQ(finder().matches.size(), 2u);

    run_replace(*host_, true);
    outcome({});
    EXPECT_TRUE(finder().matches.empty());
    // In order: the count, the step of the first press, the single replacement (2) and its
    // recount, then the replacement of all (3) and its recount. A replace command carries the same
    // arguments as a search, with the new text added at the end.
    EXPECT_EQ(sent(6), (std::vector<std::string>{
                           "commands find.run(cat,false,1,256,0,1)",
                           "commands find.run(cat,false,0,256,0,1)",
                           "commands find.replace(cat,false,2,256,0,1,dog)",
                           "commands find.run(cat,false,1,256,0,1)",
                           "commands find.replace(cat,false,3,256,0,1,dog)",
                           "commands find.run(cat,false,1,256,0,1)",
                       }));
    fold_replace(*host_, false);
    EXPECT_FALSE(finder().replacement);
}

// The bar's state is kept while another tab is active: it is only hidden, and returning to its tab
// shows "3 found" again. Opening it on the other tab discards that state, with its query, options
// and matches.
TEST_F(Finder, TheBarBelongsToOneTabAndOpensAfreshOnAnother) {
    open_and_type("cat");
    outcome(kThree);
    finder().options.case_ = true;
    show_finder(*host_);  // again on the same tab: only the focus moves
    EXPECT_EQ(finder().query->text(), "cat");
    EXPECT_EQ(finder().matches.size(), 3u);

    add_tab(2);
    host_->office().active_tab = 2;
    draw_finder(*host_, host_->window());
    EXPECT_TRUE(finder().bar->isHidden());
    // The step is refused because the active tab is 2 while the bar's view is still 1.
    step_finder(*host_, true);  // not the bar's view: nothing
    EXPECT_TRUE(finder().pending.empty());
    host_->office().active_tab = 1;
    EXPECT_EQ(shown_status(), "3 found");
    EXPECT_FALSE(finder().bar->isHidden());
    EXPECT_EQ(finder().bar->objectName(), "office-find");

    host_->office().active_tab = 2;
    show_finder(*host_);
    EXPECT_EQ(finder().view, 2u);
    EXPECT_EQ(finder().query->text(), "");
    EXPECT_FALSE(finder().options.case_);
    EXPECT_TRUE(finder().matches.empty());

    close_finder(*host_);
    EXPECT_FALSE(host_->office().finder);
}

// Saves four pictures, light and dark, each with the place "2 of 3" and with the stale note. The
// replace row is unfolded, so it is in all of them.
TEST_F(Finder, TheBarIsPaintedWithItsPlaceAndItsStaleNote) {
    open_and_type("cat");
    fold_replace(*host_, true);
    outcome(kThree);
    step_finder(*host_, true);
    outcome({kThree[1]});
    for (bool dark : {false, true}) {
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        for (bool stale : {false, true}) {
            // The mark is set directly, so the same matches serve both pictures without an edit or
            // a new count.
            finder().stale = stale;
            draw_finder(*host_, host_->window());
            host_->window()->resize(480, 120);
            host_->window()->show();
            advance(std::chrono::milliseconds(200));
            const std::string name =
                std::string("office-find-") + (stale ? "stale-" : "") + (dark ? "dark.png" : "light.png");
            EXPECT_TRUE(
                vorn_qt::testing::grab_png(finder().bar.get(), vorn_qt::testing::screenshot_dir() / name));
        }
    }
}

// SetUp made tab 1 active, so the test has to clear that first. The refusal leaves no finder state
// behind and tells the user through a toast.
TEST_F(Finder, WithoutADocumentTheBarDoesNotOpen) {
    host_->office().active_tab.reset();
    show_finder(*host_);
    EXPECT_FALSE(host_->office().finder);
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_EQ(host_->toasts().back().message, "No open document");
}

}  // namespace
