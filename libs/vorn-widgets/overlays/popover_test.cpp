/*
 * Exercises the popover in a shown window with a second button beside it, sending clicks, keys and
 * presses and then reading the open state, focus, log and popup geometry. The fixture focuses the
 * second button first, so that focus handed back has a known place to go. Its content callback
 * stores the close function and inner button of the latest opening for the tests.
 */
#include "vorn-widgets/overlays/popover.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/overlays/overlay_test_support.hpp"

namespace vorn_widgets::overlays {
namespace {

using namespace std::chrono_literals;
using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;
constexpr const char* target = "vorn_widgets::overlays::popover";

using Window = overlay_test::EscapeCountingWindow;

// Counts the presses that reach it.
class Target : public QPushButton {
  public:
    using QPushButton::QPushButton;
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        QPushButton::mousePressEvent(e);
    }
};

class PopoverTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window_ = std::make_unique<Window>();
        window_->resize(600, 500);
        other_ = new Target("other", window_.get());
        other_->setGeometry(400, 10, 80, 30);
        popover_ = new Popover(
            "doc-pop", "Properties",
            [this](Popover::Close close) {
                close_ = close;
                auto* body = new QWidget();
                // With the surface's 12 of padding on each side the panel comes to 224 by 264.
                body->setFixedSize(200, 240);
                field_ = new QPushButton("inside", body);
                return body;
            },
            window_.get());
        popover_->move(20, 20);
        window_->show();
        // Qt reports a focus widget only while a window of the application is active.
        QApplication::setActiveWindow(window_.get());
        other_->setFocus();
    }
    // Emits the signal without a mouse press, so the popover's event filter sees no press and only
    // toggle() runs.
    void click_trigger() { Q_EMIT static_cast<buttons::Button*>(popover_->trigger())->clicked(); }

    std::unique_ptr<Window> window_;
    Target* other_ = nullptr;
    Popover* popover_ = nullptr;
    QPushButton* field_ = nullptr;
    Popover::Close close_;
};

TEST_F(PopoverTest, theTriggerTogglesAndClosingGivesFocusBack) {
    click_trigger();
    ASSERT_TRUE(popover_->is_open());
    EXPECT_TRUE(was_logged(Level::Info, target, "popover: open"));
    EXPECT_TRUE(popover_->panel()->isAncestorOf(QApplication::focusWidget()));
    click_trigger();
    EXPECT_FALSE(popover_->is_open());
    EXPECT_EQ(QApplication::focusWidget(), other_);
    EXPECT_EQ(logged("popover: closed", target).size(), 1u);
    // The content's close callback closes it too; a new opening takes focus over afresh.
    click_trigger();
    close_();
    EXPECT_FALSE(popover_->is_open());
    EXPECT_EQ(QApplication::focusWidget(), other_);
}

TEST_F(PopoverTest, thePanelOpensBelowUnlessItFitsBetterAbove) {
    struct Case {
        int trigger_y;
        bool opened_before;  // a recorded panel height
        bool upwards;
    };
    // Only the fourth case opens upwards: 264 does not fit under y = 440 in a window 500 high, but
    // fits above it. The third has the same place but no recorded height, and at 150 the space
    // above is too small for 264.
    for (const Case& c : {Case{20, false, false}, Case{20, true, false}, Case{440, false, false},
                          Case{440, true, true}, Case{150, true, false}}) {
        popover_->move(20, 20);
        click_trigger();
        advance(200ms);
        // This round near the top of the window serves to have close() record the panel's height.
        popover_->close();
        if (!c.opened_before) {
            // a fresh popover has no recorded height
            delete popover_;
            popover_ = new Popover(
                "doc-pop", "Properties",
                [](Popover::Close) {
                    auto* body = new QLabel("panel");
                    body->setFixedSize(200, 240);
                    return body;
                },
                window_.get());
            // A child added to a window already on screen stays hidden until it is shown.
            popover_->show();
        }
        popover_->move(20, c.trigger_y);
        click_trigger();
        ASSERT_NE(popover_->popup(), nullptr);
        EXPECT_EQ(popover_->popup()->upwards(), c.upwards) << c.trigger_y << " " << c.opened_before;
        popover_->close();
    }
}

// A trigger at the window's right edge: the panel moves left so that all of it stays inside the window; a
// trigger with room keeps the panel's left edge at its own.
TEST_F(PopoverTest, thePanelStaysInsideTheWindowHorizontally) {
    // From 520 a panel 224 wide would reach 744, past the window's 600, so its left edge must go
    // to 376. QRect::right() is left + width - 1, which gives 599, the last column.
    for (const auto& [trigger_x, panel_left] : {std::pair{20, 20}, {520, 600 - 224}}) {
        popover_->move(trigger_x, 20);
        click_trigger();
        advance(200ms);
        ASSERT_NE(popover_->popup(), nullptr);
        const QRect panel = popover_->popup()->panel_geometry();
        EXPECT_EQ(panel.left(), panel_left) << trigger_x;
        EXPECT_LE(panel.right(), window_->width() - 1) << trigger_x;
        popover_->close();
    }
}

TEST_F(PopoverTest, escapeClosesAndGoesNoFurther) {
    click_trigger();
    // The key starts at the inner button, which does not use Escape, and climbs to the panel;
    // Shift must make no difference.
    send_keys(field_, "shift-escape");
    EXPECT_FALSE(popover_->is_open());
    EXPECT_EQ(window_->escapes, 0);
}

TEST_F(PopoverTest, aPressOutsideClosesAndStillReachesWhatIsUnderIt) {
    click_trigger();
    overlay_test::press(other_, QPoint(5, 5));
    EXPECT_FALSE(popover_->is_open());
    EXPECT_EQ(other_->presses, 1);
}

TEST_F(PopoverTest, aClickOnTheTriggerClosesOnceAndItsRightEdgeCountsAsOutside) {
    click_trigger();
    QWidget* trigger = popover_->trigger();
    overlay_test::press(trigger, QPoint(0, 0));  // the press is left to the trigger, whose click toggles
    EXPECT_FALSE(popover_->is_open());
    EXPECT_EQ(logged("popover: closed", target).size(), 1u);
    click_trigger();
    // This point lies at the trigger's left edge plus its width, the first column outside, and one
    // pixel below its top, so only x decides. The window itself receives the press.
    overlay_test::press(window_.get(), trigger->mapTo(window_.get(), QPoint(trigger->width(), 1)));
    EXPECT_FALSE(popover_->is_open());
}

TEST_F(PopoverTest, focusLeavingThePanelClosesIt) {
    click_trigger();
    other_->setFocus();
    EXPECT_FALSE(popover_->is_open());
    EXPECT_TRUE(was_logged(Level::Info, target, "popover doc-pop: focus left"));
}

TEST_F(PopoverTest, thePanelReportsItsRoleAndName) {
    click_trigger();
    // The name travels from the label to the popover and, at opening, on to the panel.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(popover_->panel());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Dialog);
    EXPECT_EQ(a->text(QAccessible::Name), "Properties");
}

TEST_F(PopoverTest, buttonOptionsOnACustomTriggerStop) {
    // The statement runs in a child process. This constructor leaves own_ false, so set_icon()
    // stops in own_button(), whose message is put together from the id and "an icon".
    EXPECT_DEATH(
        {
            auto* p = new Popover(
                "doc-custom", [](std::function<void()>) { return new QPushButton("mine"); },
                [](Popover::Close) { return new QWidget(); }, window_.get());
            p->set_icon(primitives::IconName::X);
        },
        "popover doc-custom: an icon is for its own button");
}

}  // namespace
}  // namespace vorn_widgets::overlays
