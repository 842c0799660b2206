/*
 * Sends keys and focus changes through a small window and checks where focus lands and what gets
 * logged. SetUp() builds the window with a focus root; overlay() adds a trapped scope with its
 * takeover, which a test begins and then hands back or destroys. Handing back moves focus at once,
 * while the repair after a focused widget is destroyed is queued, so those tests advance by 0 ms
 * before they look.
 */
#include "vorn-widgets/primitives/focus.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::primitives::focus {
namespace {

using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;
constexpr const char* target = "vorn_widgets::primitives::focus";

// `parent` must already have a layout. Creation order also sets the tab order, since Qt appends
// new widgets to the window's focus chain.
QPushButton* stop(const char* name, QWidget* parent) {
    auto* b = new QPushButton(name, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::StrongFocus);
    parent->layout()->addWidget(b);
    return b;
}

// A window: a root scope holding "before", a scope with "one" "two" "three", then "after".
class FocusTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window_ = std::make_unique<QWidget>();
        new QVBoxLayout(window_.get());
        root_ = new FocusScope(window_.get());
        root_->set_root(true);
        window_->layout()->addWidget(root_);
        new QVBoxLayout(root_);
        before_ = stop("before", root_);
        scope_ = new FocusScope(root_);
        new QVBoxLayout(scope_);
        root_->layout()->addWidget(scope_);
        one_ = stop("one", scope_);
        stop("two", scope_);
        three_ = stop("three", scope_);
        after_ = stop("after", root_);
        window_->show();
        QApplication::setActiveWindow(window_.get());
    }
    static std::string focused() {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : "none";
    }
    // An overlay: a trapped scope with one button, its own takeover.
    struct Overlay {
        FocusScope* scope;
        Takeover* takeover;
        QPushButton* button;
    };
    Overlay overlay(const char* button) {
        auto* scope = new FocusScope(window_.get());
        scope->setObjectName(QString(button) + "-scope");
        scope->set_trap(true);
        new QVBoxLayout(scope);
        auto* b = stop(button, scope);
        scope->show();
        return {scope, new Takeover(scope), b};
    }

    std::unique_ptr<QWidget> window_;
    FocusScope* root_ = nullptr;
    FocusScope* scope_ = nullptr;
    QPushButton *before_ = nullptr, *one_ = nullptr, *three_ = nullptr, *after_ = nullptr;
};

TEST_F(FocusTest, aTrapWrapsTabAndF6InsideAndNeverEscapes) {
    scope_->set_trap(true);
    struct Case {
        const char* from;
        const char* keys;
        const char* lands;
    };
    // The stops follow each other as before, one, two, three, after. From "three" the walk passes
    // "after" and "before", which the trap refuses, and comes round to "one"; three tabs from
    // "two" go three, one, two.
    for (const Case& c : {Case{"three", "tab", "one"}, Case{"one", "shift-tab", "three"},
                          Case{"one", "tab", "two"}, Case{"two", "f6", "three"}, Case{"three", "f6", "one"},
                          Case{"one", "shift-f6", "three"}, Case{"two", "tab tab tab", "two"}}) {
        send_keys(window_->findChild<QWidget*>(c.from), c.keys);
        EXPECT_EQ(focused(), c.lands) << c.from << " " << c.keys;
    }
}

TEST_F(FocusTest, anUntrappedScopeFollowsTheWindowsTabOrder) {
    send_keys(three_, "tab");
    EXPECT_EQ(focused(), "after");
    send_keys(one_, "shift-f6");
    EXPECT_EQ(focused(), "before");
}

TEST_F(FocusTest, aTrapWithoutTabStopsWarnsAndKeepsFocus) {
    auto* empty = new FocusScope(root_);
    empty->setObjectName("empty");
    empty->set_trap(true);
    new QVBoxLayout(empty);
    empty->layout()->addWidget(new QLabel("nothing to focus"));
    root_->layout()->addWidget(empty);
    empty->show();
    // Focus is on the trap itself, which is no tab stop, so step() can't fall back to the current
    // widget and warns.
    send_keys(empty, "tab");
    EXPECT_EQ(focused(), "empty");
    EXPECT_TRUE(was_logged(Level::Warn, target, "focus scope: trap holds no tab stop; focus stays"));
}

TEST_F(FocusTest, stackedOverlaysHandFocusBackInTurn) {
    before_->setFocus();
    Overlay outer = overlay("outer");
    outer.takeover->begin();
    EXPECT_EQ(focused(), "outer-scope");
    outer.takeover->begin();  // a later call changes nothing
    // Focus moves to the button so that the inner takeover remembers the button, not the outer
    // scope, as what to restore.
    outer.button->setFocus();
    Overlay inner = overlay("inner");
    inner.takeover->begin();
    EXPECT_EQ(focused(), "inner-scope");
    inner.takeover->hand_back();
    EXPECT_EQ(focused(), "outer");
    outer.takeover->hand_back();
    EXPECT_EQ(focused(), "before");
    EXPECT_EQ(logged("focus: handed back after an overlay", target).size(), 2u);
}

TEST_F(FocusTest, handingBackWhenNothingWasFocusedLeavesFocusAlone) {
    window_->setFocus();
    // With no focus widget in the window, begin() records that nothing came before, and
    // hand_back() returns without moving focus.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    Overlay o = overlay("menu");
    o.takeover->begin();
    o.takeover->hand_back();
    EXPECT_EQ(focused(), "menu-scope");
    EXPECT_TRUE(was_logged(Level::Info, target, "focus: overlay closed, nothing was focused before"));
}

TEST_F(FocusTest, anOverlayWhoseOpenerWasDestroyedHandsFocusToTheRoot) {
    after_->setFocus();
    Overlay o = overlay("menu");
    o.takeover->begin();
    // The takeover still knows that something was focused, but its guarded pointer is now null,
    // which sends hand_back() to the root scope.
    delete after_;
    o.takeover->hand_back();
    EXPECT_EQ(QApplication::focusWidget(), root_);
}

TEST_F(FocusTest, overlaysThatVanishTogetherUnclosedReturnFocusToWhatWasBeforeTheOuterOne) {
    one_->setFocus();
    Overlay outer = overlay("outer");
    outer.takeover->begin();
    outer.button->setFocus();
    Overlay inner = overlay("inner");
    inner.takeover->begin();
    // Neither overlay hands back, so both records are orphans by the time the queued check runs.
    // It starts at the inner one, whose previous focus lay in the outer overlay, and follows that
    // to the outer record, which remembers "one".
    delete inner.scope;
    delete outer.scope;
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(focused(), "one");
    EXPECT_TRUE(was_logged(Level::Info, target, "focus: an overlay left unclosed; focus goes back"));
}

TEST_F(FocusTest, aFocusedWidgetRemovedFromAnOpenOverlayGivesFocusBackToTheOverlay) {
    before_->setFocus();
    Overlay o = overlay("menu");
    o.takeover->begin();
    o.button->setFocus();
    // Both the root and the takeover hear of the loss: the root takes focus first, then the
    // takeover, which subscribed later, moves it to the overlay.
    delete o.button;
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(focused(), "menu-scope");
    EXPECT_TRUE(
        was_logged(Level::Info, target, "focus: its element left the tree; the overlay takes it back"));
}

TEST_F(FocusTest, focusLostWithoutOverlaysGoesToTheRoot) {
    auto* gone = stop("gone", root_);
    // A widget added to a window already on screen stays hidden until shown, and a hidden one
    // can't take focus yet.
    gone->show();
    gone->setFocus();
    ASSERT_EQ(focused(), "gone");
    delete gone;
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(QApplication::focusWidget(), root_);
    EXPECT_TRUE(was_logged(Level::Info, target, "focus: its element left the tree; the root takes it"));
}

}  // namespace
}  // namespace vorn_widgets::primitives::focus
