/*
 * Checks the way from a key press to an action: keystroke texts are parsed, predicates are matched
 * against a stack of contexts, and key events are sent through real widgets. The Dispatch fixture
 * builds a small widget tree with contexts on two nested levels. Its tests bind keys or register
 * handlers that write a name into `ran`, send a key or dispatch an action directly, and compare
 * `ran` with the expected order. The keymap is reached through a free function and outlives a
 * test, so the fixture clears it before and after.
 */
#include "vorn-qt/actions.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-qt/testing/gui_test.hpp"

using namespace vorn_qt::actions;
using vorn_qt::testing::send_keys;

// A parsed keystroke is compared by its canonical text, so "shift-secondary-P" and
// "secondary-shift-p" both give "ctrl-shift-p": neither the order of modifiers nor the case of the
// letter matters. The dash is separator and key at once: "ctrl--" is the minus key with ctrl,
// while "ctrl-" has no key and is an error.
TEST(Keystrokes, ParseTable) {
    struct Case {
        const char* text;
        const char* canonical;  // nullptr: an error
    } cases[] = {
        {"secondary-shift-p", "ctrl-shift-p"},
        {"shift-secondary-P", "ctrl-shift-p"},
        {"tab", "tab"},
        {"shift-f6", "shift-f6"},
        {"alt-enter", "alt-enter"},
        {"cmd-s", "super-s"},
        {"fn-left", "fn-left"},
        {"ctrl--", "ctrl--"},
        {"-", "-"},
        {"ctrl-", nullptr},
        {"", nullptr},
        {"hyper-x", nullptr},
        {"ctrl-enterr", nullptr},
        {"f36", nullptr},
    };
    for (const auto& c : cases) {
        auto ks = parse_keystroke(c.text);
        if (c.canonical) {
            ASSERT_TRUE(ks.has_value()) << c.text << ": " << ks.error().message;
            EXPECT_EQ(ks->text(), c.canonical) << c.text;
        } else {
            EXPECT_FALSE(ks.has_value()) << c.text;
        }
    }
    // The message names the modifier that failed, not the whole text.
    EXPECT_EQ(parse_keystroke("hyper-x").error().message, "unknown modifier hyper");
    // Spaces separate the strokes of a chord, and extra ones add no empty strokes. Spaces alone
    // are an error, not a chord of length zero.
    auto chord = parse_keystrokes("  ctrl-k   ctrl-s ");
    ASSERT_TRUE(chord.has_value());
    ASSERT_EQ(chord->size(), 2u);
    EXPECT_EQ((*chord)[1].text(), "ctrl-s");
    EXPECT_FALSE(parse_keystrokes("   ").has_value());
}

TEST(Predicates, DescendantAndLogic) {
    Context doc{"MarkdownDocument"}, form{"VornForm"}, input{"VornInput"}, editor{"Editor", "Vim"};
    // Outermost context first; the index given to matches() picks the element the predicate is
    // tested at.
    std::vector<const Context*> stack{&doc, &form, &input};
    auto p = [](const char* t) {
        auto r = Predicate::parse(t);
        EXPECT_TRUE(r.has_value()) << t;
        return *r;
    };
    // `>` means any ancestor, not just the parent: VornForm stands between the two. At index 0 the
    // element is MarkdownDocument itself, so the same predicate fails.
    EXPECT_TRUE(p("MarkdownDocument > VornInput").matches(stack, 2));
    EXPECT_FALSE(p("MarkdownDocument > VornInput").matches(stack, 0));
    EXPECT_FALSE(p("VornInput > MarkdownDocument").matches(stack, 2));
    // The negation looks at the tested element alone. VornForm is in the stack at index 1, yet
    // `!VornForm` holds at index 2.
    EXPECT_TRUE(p("VornInput && !VornForm").matches(stack, 2));
    EXPECT_TRUE(p("(Editor || VornForm) > VornInput").matches(stack, 2));
    std::vector<const Context*> ed{&editor};
    EXPECT_TRUE(p("Editor && Vim").matches(ed, 0));
    EXPECT_FALSE(Predicate::parse("A &&").has_value());
    EXPECT_FALSE(Predicate::parse("(A").has_value());
    EXPECT_FALSE(Predicate::parse("A B").has_value());
}

namespace {

// The tree is root > outer ("Outer") > inner ("Inner"), with `other` beside outer and without a
// context of its own.
class Dispatch : public vorn_qt::testing::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        keymap().clear();
        for (auto a : {"test::Outer", "test::Inner", "test::Chord", "test::Next", "test::Global"}) declare(a);
        root = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(root.get());
        outer = new QWidget;
        set_key_context(outer, "Outer");
        layout->addWidget(outer);
        auto* inner_layout = new QVBoxLayout(outer);
        inner = new QLineEdit;
        set_key_context(inner, "Inner");
        inner_layout->addWidget(inner);
        other = new QLineEdit;
        layout->addWidget(other);
        root->show();
    }
    void TearDown() override {
        // The widgets go first, so the events that the base class processes in its teardown find
        // none of them.
        root.reset();
        keymap().clear();
        GuiTest::TearDown();
    }
    std::unique_ptr<QWidget> root;
    // Owned by root through Qt's parent chain, since the layouts reparent what is added to them.
    // The pointers dangle once root is reset.
    QWidget* outer = nullptr;
    QLineEdit* inner = nullptr;
    QLineEdit* other = nullptr;
    std::vector<std::string> ran;
    // Makes a handler that logs its name and returns `takes`; false means the action was not
    // handled and the search goes on. It captures the fixture, so it must not run after the test.
    Handler record(std::string name, bool takes = true) {
        return [this, name, takes] {
            ran.push_back(name);
            return takes;
        };
    }
};

TEST_F(Dispatch, DeeperContextWins) {
    // Context names are split at spaces, and an empty text removes the context again.
    set_key_context(other, "  Editor   Vim ");
    EXPECT_EQ(key_context(other), (Context{"Editor", "Vim"}));
    set_key_context(other, "");
    EXPECT_TRUE(key_context(other).empty());
    keymap().bind("secondary-b", "test::Outer", "Outer");
    keymap().bind("secondary-b", "test::Inner", "Outer > Inner");
    // Both handlers sit on root, so what decides between them is the depth at which the binding
    // matches, not the place of the handler.
    on_action(root.get(), "test::Outer", record("outer"));
    on_action(root.get(), "test::Inner", record("inner"));
    send_keys(inner, "secondary-b");
    EXPECT_EQ(ran, std::vector<std::string>{"inner"});
    ran.clear();
    // The sibling outside both contexts: neither binding applies and the key reaches the line edit.
    send_keys(other, "secondary-b");
    EXPECT_TRUE(ran.empty());
    // Focus on the outer context alone: the outer binding.
    outer->setFocusPolicy(Qt::StrongFocus);
    send_keys(outer, "secondary-b");
    EXPECT_EQ(ran, std::vector<std::string>{"outer"});
}

// In the first round nothing handles test::Outer, so "x" passes both bindings and is typed. In the
// second the outer handler takes it, and the text stays "x" instead of growing to "xx".
TEST_F(Dispatch, ActionNotTakenFallsToShallowerBindingThenToWidget) {
    keymap().bind("x", "test::Outer", "Outer");
    keymap().bind("x", "test::Inner", "Inner");
    on_action(inner, "test::Inner", record("inner declines", false));
    send_keys(inner, "x");
    EXPECT_EQ(ran, std::vector<std::string>{"inner declines"});
    EXPECT_EQ(inner->text(), "x");  // nobody took it: the line edit typed it
    on_action(outer, "test::Outer", record("outer"));
    ran.clear();
    send_keys(inner, "x");
    EXPECT_EQ(ran, (std::vector<std::string>{"inner declines", "outer"}));
    EXPECT_EQ(inner->text(), "x");
}

// The capture handler of the outer widget takes the action, so the handler on the focused widget
// itself never runs.
TEST_F(Dispatch, CaptureRunsBeforeBubble) {
    keymap().bind("up", "test::Inner", "Inner");
    on_action(inner, "test::Inner", record("inner"));
    on_action(outer, "test::Inner", record("outer capture"), Phase::Capture);
    send_keys(inner, "up");
    EXPECT_EQ(ran, std::vector<std::string>{"outer capture"});
}

TEST_F(Dispatch, ChordWaitsForItsSecondKey) {
    keymap().bind("secondary-k secondary-s", "test::Chord", "Inner");
    // A binding without a predicate applies in any context.
    keymap().bind("s", "test::Global");
    on_action(root.get(), "test::Chord", record("chord"));
    on_action(root.get(), "test::Global", record("s"));
    // SetUp has installed the dispatcher already; the call is made here for the reference, to read
    // pending().
    auto& dispatcher = Dispatcher::install();
    send_keys(inner, "secondary-k");
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(dispatcher.pending().size(), 1u);
    send_keys(inner, "secondary-s");
    EXPECT_EQ(ran, std::vector<std::string>{"chord"});
    EXPECT_TRUE(dispatcher.pending().empty());
    ran.clear();
    // A second key that continues no chord ends the wait and counts on its own.
    send_keys(inner, "secondary-k s");
    EXPECT_EQ(ran, std::vector<std::string>{"s"});
    ran.clear();
    // A chord start goes stale after the wait.
    send_keys(inner, "secondary-k");
    // One millisecond past the wait, on the virtual clock, so no real time is spent.
    advance(Dispatcher::chord_wait + std::chrono::milliseconds(1));
    send_keys(inner, "secondary-s");
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(inner->text(), "");
}

TEST_F(Dispatch, TabReachesTheDispatcherBeforeFocusMoves) {
    keymap().bind("tab", "test::Next", "Inner");
    on_action(inner, "test::Next", record("next"));
    send_keys(inner, "tab");
    EXPECT_EQ(ran, std::vector<std::string>{"next"});
    // The binding took the key, so Qt did not use it to move the focus.
    EXPECT_EQ(QApplication::focusWidget(), inner);
    ran.clear();
    send_keys(inner, "shift-tab");  // Qt's Backtab, unbound: Qt's own focus chain moves on
    EXPECT_TRUE(ran.empty());
    EXPECT_NE(QApplication::focusWidget(), inner);
}

// A window of its own (a file panel) closed and nothing made the window active again: its keys still come in
// at its focus widget, whose contexts decide, as in an active window.
TEST_F(Dispatch, KeysOfAWindowThatIsNotActiveResolveAtItsFocusWidget) {
    Dispatcher::install();
    keymap().bind("secondary-b", "test::Inner", "Outer > Inner");
    on_action(root.get(), "test::Inner", record("inner"));
    // The order matters: setFocus makes inner the application's focus widget only in an active
    // window. Deactivating then clears that, while the window still remembers inner as its own
    // focus widget.
    QApplication::setActiveWindow(root.get());
    inner->setFocus();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(root->focusWidget(), inner);
    // Built by hand because send_keys would make the window active again.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QApplication::sendEvent(inner, &press);
    EXPECT_EQ(ran, std::vector<std::string>{"inner"});
    EXPECT_EQ(inner->text(), "");
}

// Outside a key event (a menu runs an action) a handler may delete widgets of the path synchronously; inside
// a key event it closes them with deleteLater, as Qt requires for an event's receiver.
TEST_F(Dispatch, AHandlerMayDeleteWidgetsOfThePath) {
    // Deleting outer also deletes its child inner, where this handler sits. Returning false makes
    // the dispatch go on past both dead widgets to root.
    on_action(inner, "test::Inner", [this] {
        ran.push_back("outer deleted");
        delete outer;
        return false;
    });
    on_action(root.get(), "test::Inner", record("root"));
    EXPECT_TRUE(dispatch(inner, "test::Inner"));
    EXPECT_EQ(ran, (std::vector<std::string>{"outer deleted", "root"}));
}

}  // namespace
