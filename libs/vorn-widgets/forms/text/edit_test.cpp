// The editing core: the one replace path, undo grouping on the clock, programmatic setting, masking,
// mouse selection by offset, the blink phase and input-method composition.
#include <gtest/gtest.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/forms/text/edit.hpp"

using namespace vorn_widgets::forms::text;
using namespace std::chrono_literals;
namespace logging = vorn_platform::logging;

namespace {

// Time stands still unless a test advances clock_, so the undo grouping is exact. The hooks of `m`
// record events and count repaints; a test that makes its own TextModel shares the clock but not
// these hooks. TearDown detaches the clock before the fixture that owns it is destroyed.
class Edit : public ::testing::Test {
  protected:
    void SetUp() override {
        vorn_qt::set_clock(&clock_);
        m.hooks.emit = [this](TextInputEvent e) { events.push_back(e); };
        m.hooks.notify = [this] { ++notified; };
    }
    void TearDown() override { vorn_qt::set_clock(nullptr); }

    // Types one character at the caret as a keyboard would.
    void type(std::string_view s) { m.commit_text(std::nullopt, s); }
    // The gap passes before each character, the first one included. The text is split by bytes, so
    // it must be ASCII.
    void type_all(std::string_view s, std::chrono::milliseconds gap) {
        for (char c : s) {
            clock_.advance(gap);
            type(std::string(1, c));
        }
    }
    // Empties the undo stack, which leaves the model at its oldest state and moves each step to
    // the redo stack.
    std::size_t undo_steps() {
        std::size_t n = 0;
        while (m.undo_depth() > 0) {
            m.undo();
            ++n;
        }
        return n;
    }

    vorn_qt::VirtualClock clock_;
    TextModel m;
    std::vector<TextInputEvent> events;
    int notified = 0;
};

TEST_F(Edit, ReplaceLimitsTheTextToMaxLengthInCharacters) {
    struct Case {
        std::string content;
        Range selection;
        std::string inserted;
        std::size_t max;
        std::string result;
    };
    // The limit counts code points, neither bytes nor clusters: two four-byte emoji fit beside
    // "ab" at 4, and at 3 the second "e" goes in while its combining accent is cut off.
    const Case cases[] = {
        {"abcd", {4, 4}, "xyz", 5, "abcdx"},
        {"abcde", {1, 3}, "123", 5, "a12de"},
        {"ab", {2, 2}, "\U0001F600\U0001F600\U0001F600", 4, "ab\U0001F600\U0001F600"},
        {"", {0, 0}, "e\u0301e\u0301", 3, "e\u0301e"},
    };
    for (const Case& c : cases) {
        TextModel t;
        t.set_text(c.content);
        // Set after the content, so that set_text does not apply the limit to the starting value.
        t.max_length = c.max;
        t.select_range(c.selection.start, c.selection.end);
        t.replace(t.selection(), c.inserted, false);
        EXPECT_EQ(t.text(), c.result) << c.content << " + " << c.inserted;
        // The caret belongs after the inserted bytes, whose number is the growth of the text plus
        // the replaced size. For "abcde" with 1..3 selected that is 1 + 5 - 5 + 2 = 3.
        EXPECT_EQ(t.selection(),
                  (Range{c.selection.start + c.result.size() - c.content.size() + c.selection.size(),
                         c.selection.start + c.result.size() - c.content.size() + c.selection.size()}));
    }
}

TEST_F(Edit, AFullFieldTakesNothingAndTellsNothing) {
    m.set_text("abcde");
    m.max_length = 5;
    events.clear();
    notified = 0;
    // Five characters are kept and five allowed, so nothing is left to insert; with an empty
    // selection, replace returns before it resets the blink, and no repaint is asked for.
    type("z");
    EXPECT_EQ(m.text(), "abcde");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(m.undo_depth(), 0u);
}

TEST_F(Edit, LineBreaksFollowTheFieldKind) {
    struct Case {
        bool multi;
        std::string pasted, result;
    };
    // The first case gives two spaces because each half of "\r\n" is replaced on its own; the
    // multi-line case beside it folds the pair into "\n".
    const Case cases[] = {
        {false, "a\r\nb", "a  b"},   {true, "a\r\nb", "a\nb"},   {true, "a\rb", "a\rb"},
        {false, "a\nb\rc", "a b c"}, {true, "a\n\nb", "a\n\nb"},
    };
    for (const Case& c : cases) {
        TextModel t;
        if (c.multi) t.multi_line = Rows{1, 4};
        t.replace({0, 0}, c.pasted, false);
        EXPECT_EQ(t.text(), c.result) << c.pasted;
        // A single-line field never holds a line break, whatever sets its text; a multi-line one keeps them.
        t.set_text(c.pasted);
        // set_text skips the folding for a multi-line field, so here "a\r\nb" keeps its "\r",
        // unlike after replace.
        EXPECT_EQ(t.text(), c.multi ? c.pasted : c.result) << c.pasted;
    }
}

TEST_F(Edit, TheFilterDropsRefusedCharacters) {
    m.char_filter = numeric_char;
    m.replace({0, 0}, "a1b2\u2212,.-x", false);
    EXPECT_EQ(m.text(), "12\u2212,.-");
    events.clear();
    notified = 0;
    type("q");
    EXPECT_EQ(m.text(), "12\u2212,.-");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(notified, 0);
    // Over a selection a refused character still deletes what it replaces.
    m.select_range(0, 2);
    type("q");
    EXPECT_EQ(m.text(), "\u2212,.-");
    EXPECT_EQ(events, std::vector{TextInputEvent::Changed});
}

TEST_F(Edit, TheTransformDecidesTextAndCaret) {
    m.set_text("ab");
    // Inserting the text twice and returning caret 0 shows that both results come from the
    // transform: without it the text would be "axb" with the caret at 2.
    m.transform = [](std::string_view text, Range range, std::string_view inserted) {
        std::string out(text);
        out.replace(range.start, range.size(), std::string(inserted) + std::string(inserted));
        return Transformed{out, 0};
    };
    m.replace({1, 1}, "x", false);
    EXPECT_EQ(m.text(), "axxb");
    EXPECT_EQ(m.selection(), (Range{0, 0}));
}

TEST_F(Edit, TypingGroupsIntoOneUndoStepUntilAPauseOf900Ms) {
    struct Case {
        std::chrono::milliseconds pause_before_c;
        std::size_t steps;
    };
    // "b" joins "a" after 500 ms in each case. At 899 ms "c" comes 1399 ms after "a" and still
    // joins, because only the gap since "b" counts.
    for (const Case c : {Case{100ms, 1}, Case{899ms, 1}, Case{900ms, 2}, Case{5000ms, 2}}) {
        TextModel t;
        t.commit_text(std::nullopt, "a");
        clock_.advance(500ms);
        t.commit_text(std::nullopt, "b");
        clock_.advance(c.pause_before_c);
        t.commit_text(std::nullopt, "c");
        EXPECT_EQ(t.text(), "abc");
        std::size_t steps = 0;
        while (t.undo_depth() > 0) {
            t.undo();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.pause_before_c.count();
        EXPECT_EQ(t.text(), "");
    }
}

TEST_F(Edit, ActionEditsStartTheirOwnUndoSteps) {
    type_all("ab", 10ms);
    // This edit does not coalesce: it saves "ab" and clears the typing time, so the "c" typed 10
    // ms later opens a third step.
    m.replace({1, 2}, "", false);  // a backspace
    type_all("cd", 10ms);
    EXPECT_EQ(m.text(), "acd");
    m.undo();
    EXPECT_EQ(m.text(), "a");
    m.undo();
    EXPECT_EQ(m.text(), "ab");
    EXPECT_EQ(m.selection(), (Range{2, 2}));
    m.redo();
    EXPECT_EQ(m.text(), "a");
    // The snapshots were "", "ab" and "a". Two undos and one redo leave "" and "ab" to go back to.
    EXPECT_EQ(undo_steps(), 2u);
}

TEST_F(Edit, TheSameTextReplacingItselfMakesNoStepAndNoEvent) {
    m.set_text("abcd");
    // Saves "abcd" as the only undo entry, which the undo below turns into the only redo entry.
    // The edit under test must not clear it.
    m.replace({0, 4}, "", false);
    m.undo();  // leaves one redo entry
    events.clear();
    m.select_range(1, 3);
    m.replace(m.selection(), "bc", false);
    EXPECT_EQ(m.text(), "abcd");
    // The caret still moves behind the replaced range, although the text is the same.
    EXPECT_EQ(m.selection(), (Range{3, 3}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m.undo_depth(), 0u);
    EXPECT_EQ(m.redo_depth(), 1u);
}

TEST_F(Edit, SetTextAlwaysTellsAndKeepsTheHistory) {
    type_all("ab", 10ms);
    events.clear();
    // The value is already "ab", yet this call has to emit Changed as well.
    m.set_text("ab");
    m.set_text("xyz");
    EXPECT_EQ(events, (std::vector{TextInputEvent::Changed, TextInputEvent::Changed}));
    EXPECT_EQ(m.selection(), (Range{3, 3}));
    // The only snapshot is the empty text from before the typing. Neither set_text call added one,
    // so a single undo goes past both values.
    m.undo();
    EXPECT_EQ(m.text(), "");
}

TEST_F(Edit, ADisabledInputRefusesEditsButNotSetText) {
    m.set_text("ab");
    m.disabled = true;
    m.replace({0, 2}, "x", false);
    type("y");
    m.undo();
    m.compose_text(std::nullopt, "n", std::nullopt);
    EXPECT_EQ(m.content(), "ab");
    m.set_text("cd");
    EXPECT_EQ(m.text(), "cd");
}

TEST_F(Edit, ABadSelectionIsLoggedAndIgnored) {
    logging::capture_log::capture();
    logging::capture_log::clear();
    m.set_text("a\u00f1b");
    // ñ takes bytes 1 and 2, so offset 2 splits it. The selection stays at 4, where set_text put
    // it.
    m.select_range(2, 3);  // inside ñ
    m.select_range(3, 1);
    EXPECT_EQ(m.selection(), (Range{4, 4}));
    const auto records = logging::capture_log::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "text input: no selection 2..3 in 4 bytes");
    EXPECT_EQ(records[0].target, "vorn_widgets::forms::text");
    EXPECT_EQ(records[0].level, logging::Level::Error);
}

TEST_F(Edit, AMaskedInputShowsOneBulletPerCluster) {
    m.masked = true;
    m.set_text("a\u00f1b");
    EXPECT_EQ(m.display_text(), "\u2022\u2022\u2022");
    EXPECT_EQ(m.to_display(1), 3u);
    EXPECT_EQ(m.to_display(2), 3u);  // inside ñ: moved back to its start
    EXPECT_EQ(m.to_display(3), 6u);
    // 4 / 3 rounds down to cluster 1, which starts at byte 1.
    EXPECT_EQ(m.from_display(4), 1u);
    EXPECT_EQ(m.from_display(6), 3u);
    // Ten bullets in, past the three that exist, gives the end of the content.
    EXPECT_EQ(m.from_display(30), 4u);
}

TEST_F(Edit, ClicksSelectWordsAndLines) {
    m.multi_line = Rows{3, 3};
    m.set_text("foo   bar\nbc\nd");
    // Offset 4 lies in the run of three spaces, which is selected as a unit, 3..6.
    m.mouse_down(4, 2, false);
    EXPECT_EQ(m.selection(), (Range{3, 6}));
    // The first line with its break takes 10 bytes, so "bc" is 10..12; the break after it is left
    // out.
    m.mouse_down(11, 3, false);
    EXPECT_EQ(m.selection(), (Range{10, 12}));
    m.mouse_down(1, 1, false);
    m.drag_to(8);
    EXPECT_EQ(m.selection(), (Range{1, 8}));
    // Dragging back past the anchor at 1 turns the selection round instead of leaving start above
    // end.
    m.drag_to(0);
    EXPECT_EQ(m.selection(), (Range{0, 1}));
    EXPECT_TRUE(m.reversed());
    m.end_drag();
    m.drag_to(5);
    EXPECT_EQ(m.selection(), (Range{0, 1}));
    // A secondary click inside a selection keeps it; outside it moves the caret.
    m.select_range(2, 6);
    m.secondary_mouse_down(4);
    EXPECT_EQ(m.selection(), (Range{2, 6}));
    m.secondary_mouse_down(8);
    EXPECT_EQ(m.selection(), (Range{8, 8}));
}

TEST_F(Edit, TheBlinkInvertsOnlyForTheCurrentEpoch) {
    m.reset_blink();
    const auto epoch = m.blink_epoch();
    EXPECT_TRUE(m.blink(epoch));
    EXPECT_FALSE(m.cursor_visible());
    // The second reset makes the saved epoch stale, so the blink below is refused and the caret
    // stays visible.
    m.reset_blink();
    EXPECT_TRUE(m.cursor_visible());
    EXPECT_FALSE(m.blink(epoch));
    EXPECT_TRUE(m.cursor_visible());
}

TEST_F(Edit, ACompositionCommitsAsOneUndoStep) {
    m.set_text("x");
    events.clear();
    // Each call replaces the marked text of the one before instead of adding to it, so the content
    // ends as "xnihao", not as the four strings in a row.
    for (const char* pinyin : {"n", "ni", "nih", "nihao"}) m.compose_text(std::nullopt, pinyin, std::nullopt);
    EXPECT_EQ(m.content(), "xnihao");
    EXPECT_EQ(m.text(), "x");  // owners see only committed text
    EXPECT_EQ(m.marked_range(), (Range{1, 6}));
    EXPECT_EQ(m.ime_marked_range(), (Range16{1, 6}));
    EXPECT_TRUE(events.empty());
    m.commit_text(std::nullopt, "你好");
    EXPECT_EQ(m.text(), "x你好");
    EXPECT_FALSE(m.composing());
    // Each of the two characters is three bytes in UTF-8 but one UTF-16 unit, so the caret is at 1
    // + 2 = 3 units, though at byte 7.
    EXPECT_EQ(m.ime_selection(), (Range16{3, 3}));
    EXPECT_EQ(events, std::vector{TextInputEvent::Changed});
    // One step covers the four compositions and the commit, and it brings back the snapshot from
    // before the first of them.
    m.undo();
    EXPECT_EQ(m.text(), "x");
    EXPECT_EQ(m.selection(), (Range{1, 1}));
    EXPECT_EQ(m.undo_depth(), 0u);
}

TEST_F(Edit, ACommitRightAfterTypingJoinsItsUndoStep) {
    type_all("ab", 10ms);
    // 100 ms after "b" is within the typing group, so the commit joins that step: its base "ab" is
    // not pushed, and one undo goes back to the empty text.
    clock_.advance(100ms);
    m.compose_text(std::nullopt, "ni", std::nullopt);
    m.commit_text(std::nullopt, "你");
    EXPECT_EQ(undo_steps(), 1u);
    EXPECT_EQ(m.text(), "");
}

TEST_F(Edit, CancellingACompositionRestoresTextAndSelection) {
    for (Range before : {Range{1, 1}, Range{1, 3}}) {
        TextModel t;
        std::vector<TextInputEvent> seen;
        t.set_text("abcd");
        t.hooks.emit = [&](TextInputEvent e) { seen.push_back(e); };
        t.select_range(before.start, before.end);
        // The inner range counts from the start of the composed text, so 1..1 puts the caret
        // between "n" and "i". With 1..3 selected, "bc" is replaced for the time being.
        t.compose_text(std::nullopt, "ni", Range16{1, 1});
        EXPECT_EQ(t.selection(), (Range{before.start + 1, before.start + 1}));
        // An empty composition cancels the open one. In the second case "bc" has to return and be
        // selected again, with no event and no undo step.
        t.compose_text(std::nullopt, "", std::nullopt);
        EXPECT_EQ(t.content(), "abcd");
        EXPECT_EQ(t.selection(), before);
        EXPECT_FALSE(t.composing());
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(t.undo_depth(), 0u);
    }
}

TEST_F(Edit, ACommitPassesTheReplacePath) {
    m.max_length = 3;
    m.compose_text(std::nullopt, "abcde", std::nullopt);
    EXPECT_EQ(m.content(), "abcde");  // a composition may run past the maximum for a while
    // Only the commit applies the limit: no other characters are kept, so the first three go in.
    m.commit_composition();
    EXPECT_EQ(m.text(), "abc");
    TextModel single;
    single.commit_text(std::nullopt, "a\nb");
    EXPECT_EQ(single.text(), "a b");
}

// The composed text stands in the content exactly as the input method gave it; only the commit makes a
// line break of a single-line input a space.
TEST_F(Edit, ComposedTextIsInsertedAsGivenAndNormalisedAtTheCommit) {
    TextModel single;
    single.set_text("xy");
    single.select_range(1, 1);
    single.compose_text(std::nullopt, "a\r\nb", std::nullopt);
    EXPECT_EQ(single.content(), "xa\r\nby");
    EXPECT_EQ(single.text(), "xy");
    // The commit ends in replace-path text: the single-line rule applies to the composed part,
    // between the untouched "x" and "y".
    single.commit_composition();
    EXPECT_EQ(single.text(), "xa  by");  // "\r" and "\n" each a space
}

// A handed-over item's text replaces the selection as one edit of its own; an item without text does
// nothing.
TEST_F(Edit, AnInsertedItemReplacesTheSelectionAsItsOwnEdit) {
    m.set_text("hello world");
    m.select_range(6, 11);
    std::vector<TextInputEvent> seen;
    m.hooks.emit = [&](TextInputEvent e) { seen.push_back(e); };
    m.insert_item(std::nullopt);
    EXPECT_EQ(m.text(), "hello world");
    EXPECT_TRUE(seen.empty());
    m.insert_item("there");
    EXPECT_EQ(m.text(), "hello there");
    EXPECT_EQ(m.selection(), (Range{11, 11}));
    EXPECT_EQ(seen, std::vector{TextInputEvent::Changed});
    // The clock has not moved since the last insert. If items coalesced like typing, the undo
    // below would take both back.
    m.insert_item("!");
    m.undo();
    EXPECT_EQ(m.text(), "hello there");
}

TEST_F(Edit, ImeRangesAreUtf16OverTheRealCharacters) {
    m.masked = true;
    m.set_text("a\U0001F600b");
    Range16 adjusted;
    // The emoji is two UTF-16 units, 1..3, so unit 2 falls in its middle. The start moves forward
    // to 3, and the caller learns this through `adjusted`. Masking plays no part: the real "b"
    // comes back, not a bullet.
    EXPECT_EQ(m.ime_text_in({2, 4}, &adjusted), "b");
    EXPECT_EQ(adjusted, (Range16{3, 4}));
    // Units 1..3 are bytes 1..5 of the content, so the whole emoji is replaced and no part of its
    // four bytes is left.
    m.commit_text(Range16{1, 3}, "c");
    EXPECT_EQ(m.text(), "acb");
}

}  // namespace
