/*
 * Drives the find bar through its setters, clicks and key presses, and reads back its status text,
 * enabled buttons, callbacks and log lines. The fixture puts the bar inside an outer widget that
 * records the keys reaching it, so a test can tell a key the bar consumed from one it let pass.
 * The early tests each pin one rule of the bar with hand-set counters and options. The last one
 * connects a small working host, whose own search feeds the counter after every edit, step and
 * replacement.
 */
#include "vorn-widgets/editor/find.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>

#include <memory>
#include <vector>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::editor::find {
namespace {

using vorn_platform::logging::Level;
using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;
constexpr const char* target = "vorn_widgets::editor::find";

// What lies around the bar, to see which keys travel past it.
class Surroundings : public QWidget {
  public:
    std::vector<int> keys;

  protected:
    // The base handler is not called and the event is not ignored, so a recorded key stops here.
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class FindTest : public test::KitTest {
  protected:
    // The outer widget is the bar's Qt parent and deletes it, so it alone sits in a unique_ptr.
    // The query starts with text because a zero count is worded as "No results" only when
    // something is typed.
    void SetUp() override {
        KitTest::SetUp();
        outer = std::make_unique<Surroundings>();
        query = new forms::text::TextInput();
        query->set_text("term");
        bar = new FindWidget("find", query, std::nullopt, 0, outer.get());
        outer->resize(600, 200);
    }
    // Children count as visible only once their top-level window is shown. The bar sits in no
    // layout of the outer widget, so it is sized by hand.
    void show() {
        outer->show();
        bar->adjustSize();
    }
    // The cast is unchecked: the widget with this id must really be a W.
    template <typename W>
    W* child(const char* id) {
        return static_cast<W*>(find_by_id(bar, id));
    }
    std::unique_ptr<Surroundings> outer;
    forms::text::TextInput* query = nullptr;
    FindWidget* bar = nullptr;
};

TEST_F(FindTest, TheCounterWordsTheMatchesAndEnablesTheSteps) {
    struct Case {
        std::optional<std::size_t> current;
        std::size_t total;
        std::optional<QString> note;
        QString text;
        const char* color;
        bool navigate;
    };
    // Current matches count from zero, so {2, 5} reads "3 of 5". The last row has a valid match, 1
    // of 7, to show that a note turns the steps off even then.
    const std::vector<Case> cases = {
        {2, 5, std::nullopt, "3 of 5", "fg_muted", true},
        {std::nullopt, 5, std::nullopt, "5 found", "fg_muted", true},
        {std::nullopt, 0, std::nullopt, "No results", "danger", false},
        {1, 7, "Invalid pattern", "Invalid pattern", "danger", false},
    };
    show();
    for (const Case& c : cases) {
        bar->set_counter(c.current, c.total);
        // The note comes second because set_counter returns the bar to its counter form and would
        // remove it.
        if (c.note) bar->set_note(*c.note);
        EXPECT_EQ(bar->status_text(), c.text);
        EXPECT_STREQ(bar->status_color(), c.color);
        // Replace and Replace all are checked without a replacement field: their enabled state
        // follows the match count, not whether their row is on view.
        for (const char* id : {"previous", "next", "replace", "all"})
            EXPECT_EQ(child<buttons::Pressable>(id)->isEnabled(), c.navigate)
                << id << " " << c.text.toStdString();
    }
}

TEST_F(FindTest, TheCounterSaysNothingBeforeAQueryIsTypedAndWidensForALongText) {
    show();
    auto* counter = child<QWidget>("counter");
    query->set_text("");
    bar->set_counter(std::nullopt, 0);
    EXPECT_EQ(bar->status_text(), "");
    query->set_text("x");
    // The counter is still none of 0. Only the query changed, and the wording follows it without
    // another set_counter call.
    EXPECT_EQ(bar->status_text(), "No results");
    EXPECT_EQ(counter->sizeHint().width(), 80) << "5 rem for a short text";
    // A note, and a counter in a wordier language, are shown whole.
    for (const QString& text : {QString("Edited. Enter counts again."),
                                QString::fromUtf8("\u7b2c 128 \u9879\uff0c\u5171 4096 \u9879")}) {
        bar->set_note(text);
        // The row lays itself out again on the layout request the new width posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_GE(counter->width(), QFontMetrics(counter->font()).horizontalAdvance(text))
            << text.toStdString();
    }
}

TEST_F(FindTest, ACurrentMatchPastTheTotalIsLoggedAndDropped) {
    // Index 0 is already too high for a total of 0, since a current match must be below the total.
    bar->set_counter(0, 0);
    EXPECT_TRUE(was_logged(Level::Error, target, "find: match Some(0) of 0; none current"));
    EXPECT_EQ(bar->status_text(), "No results");
    // With three matches the valid indices are 0 to 2. Index 3 is dropped but the total stays,
    // which gives "3 found" rather than "4 of 3".
    bar->set_counter(3, 3);
    EXPECT_EQ(bar->status_text(), "3 found");
}

TEST_F(FindTest, AToggleSetsItsOwnFieldOnTheOptionsShown) {
    std::optional<FindOptions> asked;
    bar->set_on_options([&](FindOptions o) { asked = o; });
    // Case is already on, so the callback must receive both flags: the shown options with the
    // clicked one flipped, not the clicked one alone.
    bar->set_options({.case_ = true});
    show();
    click(child<QWidget>("word"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, (FindOptions{.case_ = true, .word = true}));
    EXPECT_TRUE(
        was_logged(Level::Info, target, "find: FindOptions { case: true, word: true, regex: false }"));
    // The bar keeps showing what the host set until the host sets something else.
    EXPECT_FALSE(child<buttons::ToggleButton>("word")->selected());
}

TEST_F(FindTest, ControlsWithoutTheirCallbackAreLeftOut) {
    bar->set_replacement(new forms::text::TextInput());
    show();
    for (const char* id : {"fold", "case", "word", "regex", "close"})
        EXPECT_FALSE(child<QWidget>(id)->isVisible()) << id;
    // With no fold button in front of the query, the replace row needs no indent; the fold test
    // expects 24 once the button is there.
    EXPECT_EQ(find_by_id(bar, "replace")->parentWidget()->layout()->contentsMargins().left(), 0);
    // Steps are still offered and do nothing.
    bar->set_counter(0, 2);
    // Calling an empty std::function throws std::bad_function_call, so this click passes only if
    // the bar tests for the callback first.
    click(child<QWidget>("next"));
}

TEST_F(FindTest, TheFoldButtonAsksForTheRowItDoesNotShow) {
    std::vector<bool> asked;
    bar->set_on_fold([&](bool open) { asked.push_back(open); });
    show();
    auto* fold = child<buttons::IconButton>("fold");
    EXPECT_EQ(fold->icon(), primitives::IconName::ChevronRight);
    // The click only reports true. The row opens when the host answers with set_replacement, and
    // the chevron turns with it.
    click(fold);
    bar->set_replacement(new forms::text::TextInput());
    EXPECT_EQ(fold->icon(), primitives::IconName::ChevronDown);
    EXPECT_TRUE(child<QWidget>("replace")->isVisible());
    EXPECT_EQ(find_by_id(bar, "replace")->parentWidget()->layout()->contentsMargins().left(), 24);
    // The row is open now, so the same button asks for false, again leaving the change to the
    // host.
    click(fold);
    bar->set_replacement(nullptr);
    EXPECT_FALSE(child<QWidget>("replace")->isVisible());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

TEST_F(FindTest, EscapeInTheQueryClosesTheBarAndGoesNoFurther) {
    int closed = 0;
    show();
    // Without a close callback the bar has no use for Escape and the key travels on to the outer
    // widget.
    send_keys(query, "escape");
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(outer->keys, std::vector<int>{Qt::Key_Escape});

    bar->set_on_close([&] { ++closed; });
    // Emptied so that the first Escape is not mistaken for the second one getting through.
    outer->keys.clear();
    send_keys(query, "escape");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(outer->keys.empty());
    click(child<QWidget>("close"));
    EXPECT_EQ(closed, 2);
}

// A host as the office layer's find bar is: it searches a fixed text, steps with Enter and Shift-Enter typed
// in the query, and replaces through the bar's buttons.
TEST_F(FindTest, AHostStepsReplacesAndShowsWhereItIs) {
    std::string text = "cat, cat and cat";
    std::size_t current = 0;
    // Counts the matches, pulls `current` back into range and passes both to the bar. The search
    // resumes one character after each hit, so overlapping matches count too. Without the check
    // for an empty query, the 16-character text would give 17 empty matches.
    auto search = [&] {
        std::size_t total = 0;
        for (auto at = text.find(query->text()); !query->text().empty() && at != std::string::npos;
             at = text.find(query->text(), at + 1))
            ++total;
        // A total of 0 also lands here and resets `current`, while the bar is told that there is
        // no current match.
        if (current >= total) current = 0;
        bar->set_counter(total ? std::optional(current) : std::nullopt, total);
        return total;
    };
    auto* replacement = new forms::text::TextInput();
    bar->set_replacement(replacement);
    // The first search gives the total and a valid `current` to step from; the second shows the
    // new position.
    bar->set_on_navigate([&](bool forward) {
        const std::size_t total = search();
        // Adding the total before subtracting keeps the unsigned value from wrapping below zero:
        // back from 0 of 3 is (0 + 3 - 1) % 3 = 2.
        if (total) current = forward ? (current + 1) % total : (current + total - 1) % total;
        search();
    });
    bar->set_on_replace([&](bool all) {
        // Resuming behind the inserted text keeps a replacement that contains the query from being
        // matched again without end. Without `all` the loop ends after the first match in the
        // text.
        for (std::size_t at = text.find(query->text()); at != std::string::npos;
             at = all ? text.find(query->text(), at + replacement->text().size()) : std::string::npos)
            text.replace(at, query->text().size(), replacement->text());
        search();
    });
    // Enter goes through the bar's own button, so it takes the same path as a mouse click.
    QObject::connect(query, &forms::text::TextInput::input_event, bar, [&](forms::text::TextInputEvent e) {
        if (e == forms::text::TextInputEvent::Submitted) click(bar->findChild<QWidget*>("next"));
        if (e == forms::text::TextInputEvent::Changed) search();
    });
    // Shift-Enter arrives as the Newline action and not as Submitted, so the step back is attached
    // to that action.
    vorn_qt::actions::on_action(
        query, "vorn_input::Newline",
        [&] {
            click(bar->findChild<QWidget*>("previous"));
            return true;
        },
        vorn_qt::actions::Phase::Capture);
    show();
    query->set_text("cat");
    EXPECT_EQ(bar->status_text(), "1 of 3");
    send_keys(query, "enter");
    EXPECT_EQ(bar->status_text(), "2 of 3");
    // Two more steps go from "2 of 3" to "3 of 3" and then wrap to the first.
    send_keys(query, "enter enter");
    EXPECT_EQ(bar->status_text(), "1 of 3");
    send_keys(query, "shift-enter");
    EXPECT_EQ(bar->status_text(), "3 of 3");

    replacement->set_text("dog");
    // Two matches remain while `current` is still 2, so the search resets it to 0 and the bar
    // reads "1 of 2".
    click(child<QWidget>("replace"));
    EXPECT_EQ(text, "dog, cat and cat");
    EXPECT_EQ(bar->status_text(), "1 of 2");
    click(child<QWidget>("all"));
    EXPECT_EQ(text, "dog, dog and dog");
    EXPECT_EQ(bar->status_text(), "No results");
}

}  // namespace
}  // namespace vorn_widgets::editor::find
