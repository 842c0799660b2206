// The office layer's messages and the command gate: every toast is logged, shown only in a bound window,
// and a command without a document reaches no engine.
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_office;
using namespace std::chrono_literals;
using vorn_office::testing::OfficeTestHost;
using vorn_qt::testing::was_logged;
using vorn_widgets::feedback::MessageKind;
using Level = vorn_platform::logging::Level;

class OfficeToasts : public vorn_widgets::test::KitTest {
  protected:
    OfficeTestHost host_;
};

TEST_F(OfficeToasts, AToastIsLoggedWithTheAppIdAndShownForFiveSeconds) {
    host_.bind();
    show_office_toast(host_, "The file panel failed: gone", ToastKind::Error);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: The file panel failed: gone"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "The file panel failed: gone");
    EXPECT_EQ(toasts[0].kind, MessageKind::Danger);
    EXPECT_FALSE(toasts[0].action);
    advance(4900ms);
    EXPECT_EQ(host_.toasts().size(), 1u);
    advance(200ms);
    EXPECT_TRUE(host_.toasts().empty());
}

TEST_F(OfficeToasts, BeforeTheWindowIsBoundOrAfterItClosedAToastIsOnlyLogged) {
    show_office_toast(host_, "early", ToastKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: early"));
    host_.bind();
    host_.close_window();
    show_office_toast(host_, "late", ToastKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: late"));
    EXPECT_TRUE(host_.toasts().empty());
}

TEST_F(OfficeToasts, FiveFailuresInARowLeaveFourOnScreen) {
    host_.bind();
    for (int i = 0; i < 5; ++i) show_engine_error_toast(host_, "failure " + std::to_string(i));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 4u);
    EXPECT_EQ(toasts.front().message, "failure 1");
    EXPECT_EQ(toasts.back().message, "failure 4");
}

TEST_F(OfficeToasts, AWrittenFileToastIsASuccessWithAnOpenAction) {
    host_.bind();
    show_open_file_toast(host_, "Exported a.pdf", "/tmp/a.pdf");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office", "vorn-doc: Exported a.pdf"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, MessageKind::Success);
    ASSERT_TRUE(toasts[0].action);
    EXPECT_EQ(toasts[0].action->label, office_text("toast.open"));
}

class CommandGate : public OfficeToasts {
  protected:
    // An open tab over a scripted engine, made active.
    vorn_lok::view::testing::ScriptedEngine& open_tab() {
        auto engine = std::make_shared<vorn_lok::view::testing::ScriptedEngine>();
        DocumentTab tab;
        tab.id = 3;
        tab.view = make_view_handle(new vorn_lok::view::LokView(engine, {}));
        host_.office().tabs.push_back(std::move(tab));
        host_.office().active_tab = 3;
        engine_ = engine;
        return *engine;
    }
    std::shared_ptr<vorn_lok::view::testing::ScriptedEngine> engine_;
};

TEST_F(CommandGate, WithoutAnOpenDocumentSaveIsRefusedAndCloseTabDoesNothing) {
    host_.bind();
    std::vector<std::uint64_t> acted;
    auto act = [&](std::uint64_t id) { acted.push_back(id); };
    lok::gate_tab_action(host_, lok::TabAction::CloseTab, act);
    EXPECT_TRUE(host_.toasts().empty());
    lok::gate_tab_action(host_, lok::TabAction::Save, act);
    lok::gate_tab_action(host_, lok::TabAction::SaveAs, act);
    EXPECT_TRUE(acted.empty());
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].message, "No open document");
    EXPECT_EQ(toasts[0].kind, MessageKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: No open document"));

    // An active id whose tab has closed counts as none.
    host_.office().active_tab = 9;
    lok::run_tab_command(host_, "format.bold", {});
    EXPECT_EQ(host_.toasts().size(), 3u);
}

TEST_F(CommandGate, WithAnActiveTabTheActionGetsItsId) {
    open_tab();
    std::vector<std::uint64_t> acted;
    for (auto action : {lok::TabAction::Save, lok::TabAction::SaveAs, lok::TabAction::CloseTab})
        lok::gate_tab_action(host_, action, [&](std::uint64_t id) { acted.push_back(id); });
    EXPECT_EQ(acted, (std::vector<std::uint64_t>{3, 3, 3}));
}

TEST_F(CommandGate, AnUnknownCommandShowsTheViewsRefusalAndReachesNoEngine) {
    host_.bind();
    auto& engine = open_tab();
    lok::run_tab_command(host_, "no.such.command", {});
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office::lok", "vorn-doc: runs no.such.command"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, MessageKind::Danger);
    EXPECT_NE(toasts[0].message.toStdString().find("no.such.command"), std::string::npos)
        << toasts[0].message.toStdString();
    EXPECT_EQ(host_.office().tabs[0].view->inputs_queued, 0u);
    EXPECT_TRUE(engine.calls().empty());
}

TEST_F(CommandGate, ANumberedCommandTravelsWithTheRevisionTheViewLastRead) {
    host_.bind();
    auto& engine = open_tab();
    host_.office().tabs[0].view->revision = 12;
    const std::vector<std::string> select{"3", "false"};
    lok::run_tab_command(host_, "object.select", select);
    lok::run_tab_command(host_, "format.bold", {});
    auto has = [&](std::string_view call) {
        auto calls = engine.calls();
        return std::ranges::find(calls, call) != calls.end();
    };
    ASSERT_TRUE(wait_until([&] { return has("commands format.bold()"); }));
    auto calls = engine.calls();
    EXPECT_NE(std::ranges::find(calls, "commands@12 object.select(3,false)"), calls.end())
        << fmt::format("{}", fmt::join(calls, " | "));
    EXPECT_NE(std::ranges::find(calls, "commands format.bold()"), calls.end())
        << fmt::format("{}", fmt::join(calls, " | "));
    EXPECT_TRUE(host_.toasts().empty());
}

}  // namespace
