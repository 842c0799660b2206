// The zoom actions over scripted views: the ladder's steps and ends, actual size, the control's percent, the
// keys, the View-menu items and a control event after its window has gone.
#include "vorn-office/zoom/zoom.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <limits>
#include <memory>
#include <vector>

#include "vorn-office/tests/scripted_tabs.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-widgets/shell/status.hpp"

using namespace vorn_office;
using namespace vorn_office::zoom;
using vorn_lok::view::LokView;
using vorn_qt::testing::logged;

namespace {

// Two tabs with tab 1 active, so a test can tell a step on the active view from one on the wrong
// view.
class Zoom : public vorn_office::testing::ScriptedTabs {
  protected:
    void SetUp() override {
        ScriptedTabs::SetUp();
        add_tab(1);
        add_tab(2);
        host_->office().active_tab = 1;
    }
    // Draws into a fresh control each time, so the percent returned has come through
    // draw_zoom_control and not from an earlier draw.
    std::uint32_t shown_percent() {
        vorn_widgets::shell::status::ZoomControl control("office-zoom");
        draw_zoom_control(*host_, control);
        return control.percent();
    }
};

TEST_F(Zoom, EachStepMovesAlongTheLadderAndStopsAtItsEnds) {
    struct Case {
        float from;
        ZoomStep step;
        std::uint32_t percent;
    };
    // 1.1 lies between two rungs, so In goes up to 125 and Out down to 100. 4.0 and 0.25 are the
    // ends and stay where they are. The step cast from 7 takes the default branch of
    // zoom_active_view, as Reset does, and gives 100.
    const std::vector<Case> cases = {
        {4.0f, ZoomStep::In, 400},  {0.25f, ZoomStep::Out, 25},   {1.1f, ZoomStep::In, 125},
        {1.1f, ZoomStep::Out, 100}, {1.0f, ZoomStep::In, 125},    {1.0f, ZoomStep::Out, 80},
        {0.67f, ZoomStep::Out, 50}, {3.0f, ZoomStep::Reset, 100}, {0.3f, static_cast<ZoomStep>(7), 100},
        {2.0f, ZoomStep::In, 300},
    };
    for (const Case& c : cases) {
        view(1).zoom_to(c.from);
        // Read after zoom_to, so the difference checked below counts the step's own redraw and
        // nothing from the setup.
        const int redraws = host_->redraws;
        zoom_active_view(*host_, c.step);
        EXPECT_EQ(zoom_percent(view(1).geometry.zoom), c.percent) << c.from;
        EXPECT_EQ(shown_percent(), c.percent) << c.from;
        EXPECT_EQ(host_->redraws, redraws + 1);
    }
}

TEST_F(Zoom, OnlyTheActiveTabZoomsAndWithoutOneNothingHappens) {
    // Tab 2 gets a factor of its own, which has to be still there after the step on tab 1.
    view(2).zoom_to(1.5f);
    zoom_active_view(*host_, ZoomStep::In);
    EXPECT_EQ(zoom_percent(view(1).geometry.zoom), 125u);
    EXPECT_EQ(zoom_percent(view(2).geometry.zoom), 150u);

    // With no active tab zoom_active_view returns before it reaches the host, so neither the
    // redraw count nor the toasts change.
    host_->office().active_tab.reset();
    const int redraws = host_->redraws;
    zoom_active_view(*host_, ZoomStep::In);
    EXPECT_EQ(host_->redraws, redraws);
    EXPECT_TRUE(host_->toasts().empty());
}

// 0.666 gives 66.6 and rounds to 67; -0.5 gives -50 and ends at 0; 1e30 is past the 32-bit range
// and ends at its maximum.
TEST_F(Zoom, ThePercentRoundsHalvesAwayFromZeroAndStaysInRange) {
    EXPECT_EQ(zoom_percent(1.0f), 100u);
    EXPECT_EQ(zoom_percent(0.666f), 67u);
    EXPECT_EQ(zoom_percent(0.015f), 2u);
    EXPECT_EQ(zoom_percent(-0.5f), 0u);
    EXPECT_EQ(zoom_percent(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(zoom_percent(1e30f), std::numeric_limits<std::uint32_t>::max());
}

TEST_F(Zoom, TheControlStepsTheActiveViewAndAGoneWindowOnlyLogs) {
    vorn_widgets::shell::status::ZoomControl control("office-zoom");
    draw_zoom_control(*host_, control);
    // Calls the function that the control's callback runs, with a pointer to a live host.
    control_step(QPointer<OfficeHost>(host_.get()), ZoomStep::In);
    EXPECT_EQ(zoom_percent(view(1).geometry.zoom), 125u);

    // A default QPointer is null, just as one is whose window has been destroyed, so this takes
    // the logging branch.
    control_step(QPointer<OfficeHost>(), ZoomStep::In);
    EXPECT_EQ(logged("office: zoom without a window: entity released", "vorn_office::zoom").size(), 1u);
}

TEST_F(Zoom, TheKeysInTheOfficeContextRunTheZoomActions) {
    bind_zoom_keys();
    // A plain widget with the "office" key context is enough here: the handlers record action
    // names, and no view is zoomed.
    QWidget window;
    vorn_qt::actions::set_key_context(&window, "office");
    std::vector<std::string> heard;
    for (auto action : {kZoomIn, kZoomOut, kActualSize})
        vorn_qt::actions::on_action(&window, action, [&heard, action] {
            // The list is captured by reference because it is read after the loop; the action is
            // captured by value because the loop variable is gone when a key arrives.
            heard.emplace_back(action);
            return true;
        });
    window.show();
    for (auto keys : {"secondary-=", "secondary--", "secondary-0"})
        vorn_qt::testing::send_keys(&window, keys);
    EXPECT_EQ(heard, (std::vector<std::string>{"office::ZoomIn", "office::ZoomOut", "office::ActualSize"}));

    // "Ctrl++" as the keyboard reports it: Shift with the = key gives a plus, and so does the keypad.
    heard.clear();
    // Built by hand to fix the key, modifiers and text of each event. The first pair matches
    // "secondary-shift-+" and the second "secondary-+", and each must run Zoom In exactly once.
    for (auto mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::KeypadModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, mods, "+");
        QApplication::sendEvent(&window, &press);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"office::ZoomIn", "office::ZoomIn"}));
}

// The flag changes the third label and nothing else; the number and order of the rows stay the
// same.
TEST_F(Zoom, TheMenuItemsAreZoomInZoomOutAndActualSizeOrFitSlide) {
    auto labels = [](bool fit) {
        std::vector<std::string> out;
        for (const auto& row : zoom_menu_items(fit)) {
            EXPECT_TRUE(row.handler);
            out.push_back(row.label);
        }
        return out;
    };
    EXPECT_EQ(labels(false), (std::vector<std::string>{"Zoom In", "Zoom Out", "Actual Size"}));
    EXPECT_EQ(labels(true), (std::vector<std::string>{"Zoom In", "Zoom Out", "Fit Slide"}));
}

}  // namespace
