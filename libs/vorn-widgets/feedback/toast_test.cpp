/*
 * Checks the toaster alone first, then the cards that ToastViewport draws from it. Tests move time
 * with advance() and compare durations exactly, so 5 s toasts, 200 ms exits and 320 ms entries are
 * checked at their boundaries. The toaster's log lines stand in for results that leave no state
 * behind, such as a repeated dismiss. ToastViewportTest reuses the toaster of ToastTest and adds a
 * window with a viewport, so a push on toaster_ shows up as a card through the changed signal.
 */
#include "vorn-widgets/feedback/toast.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>

#include <memory>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/feedback/toast_viewport.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/layer.hpp"

namespace vorn_widgets::feedback {
namespace {

using namespace std::chrono_literals;
using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;
constexpr const char* target = "vorn_widgets::feedback::toast";

class ToastTest : public test::KitTest {
  protected:
    // Five seconds is the duration the timing tests count on. Without an undo argument the
    // function stays empty, which means no Undo button and no countdown bar.
    static Toast timed(QString message, std::function<void()> undo = {}) {
        return Toast{.duration = 5s, .message = std::move(message), .undo = std::move(undo)};
    }
    // A dismissed toast stays findable until its exit has played, so being found is not enough:
    // closing must be false too.
    bool live(std::uint64_t id) const {
        const auto* e = toaster_.find(id);
        return e && !e->closing;
    }
    Toaster toaster_;
};

// The dismissed toast still counts in toasts() while it leaves, so the list holds five entries of
// which four are live. Ids start at 0 and rise by one, which lets the loop compare them with its
// counter.
TEST_F(ToastTest, aFifthPushDismissesTheOldestLiveToastOnly) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(toaster_.push(timed("t")), static_cast<std::uint64_t>(i));
    ASSERT_EQ(toaster_.toasts().size(), 5u);
    EXPECT_TRUE(toaster_.toasts()[0].closing);
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(live(i)) << i;
    EXPECT_TRUE(was_logged(Level::Info, target, "toast 0: dismissed"));
    // Toast 0 is already closing here, so a second dismiss only logs; its removal still comes 200
    // ms after the first one.
    toaster_.dismiss(0);
    EXPECT_TRUE(was_logged(Level::Debug, target, "toast 0: already gone"));
    advance(200ms);
    EXPECT_EQ(toaster_.find(0), nullptr);
    EXPECT_EQ(toaster_.toasts().size(), 4u);
}

// Neither toast has a duration, so no timer takes part. An absent kind is logged as None rather
// than left out.
TEST_F(ToastTest, pushLogsTheKindInItsDebugForm) {
    toaster_.push(Toast{.message = "a", .kind = MessageKind::Warning});
    toaster_.push(Toast{.message = "b"});
    EXPECT_TRUE(was_logged(Level::Info, target, "toast 0: Some(Warning)"));
    EXPECT_TRUE(was_logged(Level::Info, target, "toast 1: None"));
}

TEST_F(ToastTest, holdingStopsTheCountdownAndResumingRunsOnlyWhatWasLeft) {
    const auto id = toaster_.push(timed("saved", [] {}));
    advance(1s);
    toaster_.set_held(true);
    toaster_.set_held(true);  // unchanged: nothing happens
    EXPECT_EQ(logged("toasts: held", target).size(), 1u);
    advance(10s);
    EXPECT_TRUE(live(id));
    EXPECT_FLOAT_EQ(toaster_.countdown(*toaster_.find(id)), 0.8f);
    toaster_.set_held(false);
    EXPECT_TRUE(was_logged(Level::Debug, target, "toasts: running"));
    // The push started run 1 and the resume started run 2. The generation is what lets a card tell
    // the new run from the old one.
    EXPECT_EQ(toaster_.find(id)->generation, 2u);
    advance(2s);
    // Two of the four remaining seconds are gone: 2 / 5 = 0.4, still measured against the full
    // duration and not against what was left at the resume.
    EXPECT_NEAR(toaster_.countdown(*toaster_.find(id)), 0.4f, 1e-4);
    // 2 s + 1999 ms is one millisecond short of the remaining 4 s, so the next 1 ms step pins the
    // exact moment of dismissal.
    advance(1999ms);
    EXPECT_TRUE(live(id));
    advance(1ms);
    EXPECT_FALSE(live(id));
    advance(200ms);
    EXPECT_EQ(toaster_.find(id), nullptr);
}

// No time is charged during the 20 s hold, so the full 5 s still have to run after the release.
TEST_F(ToastTest, aToastPushedWhileHeldWaitsForThePointerToLeave) {
    toaster_.set_held(true);
    const auto id = toaster_.push(timed("later"));
    advance(20s);
    EXPECT_TRUE(live(id));
    toaster_.set_held(false);
    advance(5s);
    EXPECT_FALSE(live(id));
}

TEST_F(ToastTest, aToastWithoutDurationNeverLeavesByItself) {
    const auto id = toaster_.push(Toast{.message = "stays", .undo = [] {}});
    advance(60s);
    EXPECT_TRUE(live(id));
}

// The exit takes 1 ms instead of 200 ms, but the removal still goes through a timer: the toast
// goes when time advances.
TEST_F(ToastTest, underReducedMotionTheExitTakesOneMillisecond) {
    theme::Theme::global().reduced_motion = true;
    const auto id = toaster_.push(timed("t"));
    toaster_.dismiss(id);
    advance(1ms);
    EXPECT_EQ(toaster_.find(id), nullptr);
}

// With its last card gone, a hold that stayed on would freeze the timers of toasts pushed later.
TEST_F(ToastTest, emptyingTheStackWhileHeldClearsTheHold) {
    const auto id = toaster_.push(timed("t"));
    toaster_.set_held(true);
    toaster_.dismiss(id);
    advance(200ms);
    EXPECT_FALSE(toaster_.held());
}

// The pending timer task is not cancelled with the toaster. When it comes due after 5 s it must
// notice that the toaster is gone, log and stop.
TEST_F(ToastTest, aTimerThatOutlivesItsToasterLogsAndEnds) {
    auto gone = std::make_unique<Toaster>();
    gone->push(timed("t"));
    gone.reset();
    advance(5s);
    EXPECT_TRUE(was_logged(Level::Error, target, "toast 0: the toaster went first: its window closed"));
}

// window_ belongs to this derived fixture and toaster_ to its base, so the window is destroyed
// before the toaster.
class ToastViewportTest : public ToastTest {
  protected:
    void SetUp() override {
        ToastTest::SetUp();
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
        viewport_ = new ToastViewport("doc-toasts", &toaster_, window_.get());
    }
    // Answers nullptr when the card has no such child or the child is of another type. The card
    // itself must still exist.
    template <class T>
    T* button(std::uint64_t id, const char* name) {
        return dynamic_cast<T*>(vorn_qt::testing::find_by_id(viewport_->card(id), name));
    }
    std::unique_ptr<QWidget> window_;
    ToastViewport* viewport_ = nullptr;
};

TEST_F(ToastViewportTest, anEmptyToasterShowsNoRaisedStack) {
    EXPECT_FALSE(viewport_->raised()->isVisible());
    toaster_.push(timed("t"));
    EXPECT_TRUE(viewport_->raised()->isVisible());
}

TEST_F(ToastViewportTest, undoRunsOnceAndASecondPressWhileLeavingOnlyLogs) {
    int undone = 0;
    const auto id = toaster_.push(timed("deleted", [&] { ++undone; }));
    auto* undo = button<buttons::Button>(id, "undo");
    ASSERT_NE(undo, nullptr);
    // Both clicks land before any time passes, so the card and its button still exist for the
    // second one although the toast is closing.
    Q_EMIT undo->clicked();
    Q_EMIT undo->clicked();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(live(id));
    EXPECT_TRUE(was_logged(Level::Debug, target, "toast 0: pressed while leaving"));
    // Close goes through the same press() as Undo, so it is refused in the same way and adds the
    // second log line.
    Q_EMIT button<buttons::IconButton>(id, "close")->clicked();
    EXPECT_EQ(logged("toast 0: pressed while leaving", target).size(), 2u);
}

TEST_F(ToastViewportTest, thePointerOverTheStackHoldsTheTimersAndLeavingResumesThem) {
    const auto id = toaster_.push(timed("saved", [] {}));
    advance(1s);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(viewport_, &enter);
    EXPECT_TRUE(toaster_.held());
    // 3 s under the pointer must not move the bar from 4 / 5; after the leave exactly 4 s remain.
    advance(3s);
    EXPECT_FLOAT_EQ(viewport_->card(id)->countdown(), 0.8f);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport_, &leave);
    EXPECT_FALSE(toaster_.held());
    advance(4s);
    EXPECT_FALSE(live(id));
}

// A new slot starts at height 0 and is full after 320 ms. The kinds are set but no durations, so
// only the explicit dismiss removes a card.
TEST_F(ToastViewportTest, cardsGrowInShrinkOutAndStackNewestAtTheBottomCorner) {
    const auto first = toaster_.push(Toast{.message = "one", .kind = MessageKind::Info});
    EXPECT_FLOAT_EQ(viewport_->slot_height(first), 0.0f);
    advance(320ms);
    EXPECT_FLOAT_EQ(viewport_->slot_opacity(first), 1.0f);
    const auto second =
        toaster_.push(Toast{.message = "two", .detail = QString("more"), .kind = MessageKind::Danger});
    advance(320ms);
    const QRect a(viewport_->card(first)->mapTo(window_.get(), QPoint()), viewport_->card(first)->size());
    const QRect b(viewport_->card(second)->mapTo(window_.get(), QPoint()), viewport_->card(second)->size());
    EXPECT_LT(a.top(), b.top());
    EXPECT_EQ(b.width(), ToastViewport::stack_width);
    // QRect::right() is the last pixel inside the rectangle, one less than the edge, hence the + 1
    // here and for the bottom.
    EXPECT_EQ(window_->width() - (b.right() + 1), 24);
    EXPECT_EQ(window_->height() - (b.bottom() + 1), 24);
    toaster_.dismiss(second);
    advance(100ms);
    EXPECT_NEAR(viewport_->slot_opacity(second), 0.5f, 1e-3);  // in-out cubic at half time
    advance(100ms);
    EXPECT_EQ(viewport_->card(second), nullptr);
}

TEST_F(ToastViewportTest, cardsReportTheirKindsRoleMessageAndDetail) {
    struct Case {
        std::optional<MessageKind> kind;
        QAccessible::Role role;
    };
    // The fifth push dismisses the first toast, but each card is checked right after its own push,
    // while it is still live.
    for (const Case& c :
         {Case{std::nullopt, QAccessible::StatusBar}, Case{MessageKind::Info, QAccessible::StatusBar},
          Case{MessageKind::Success, QAccessible::StatusBar},
          Case{MessageKind::Warning, QAccessible::AlertMessage},
          Case{MessageKind::Danger, QAccessible::AlertMessage}}) {
        const auto id = toaster_.push(Toast{.message = "m", .detail = QString("d"), .kind = c.kind});
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(viewport_->card(id));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), "m");
        EXPECT_EQ(a->text(QAccessible::Description), "d");
    }
}

// Three toasts stay under the limit of four, so none is closing when its bar is checked.
TEST_F(ToastViewportTest, onlyAnUndoableToastWithADurationShowsTheCountdown) {
    const auto both = toaster_.push(timed("a", [] {}));
    const auto no_undo = toaster_.push(timed("b"));
    const auto no_duration = toaster_.push(Toast{.message = "c", .undo = [] {}});
    EXPECT_TRUE(viewport_->card(both)->has_countdown());
    EXPECT_FALSE(viewport_->card(no_undo)->has_countdown());
    EXPECT_FALSE(viewport_->card(no_duration)->has_countdown());
}

TEST_F(ToastViewportTest, underReducedMotionCardsStandFullAfterOneMillisecond) {
    theme::Theme::global().reduced_motion = true;
    const auto id = toaster_.push(timed("t"));
    advance(1ms);
    EXPECT_FLOAT_EQ(viewport_->slot_opacity(id), 1.0f);
    toaster_.dismiss(id);
    advance(1ms);
    EXPECT_EQ(viewport_->card(id), nullptr);
}

}  // namespace
}  // namespace vorn_widgets::feedback
