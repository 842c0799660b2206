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
    // A new host for each test, not bound to a window at the start. Tests that expect a toast on
    // screen call `bind()` first.
    OfficeTestHost host_;
};

TEST_F(OfficeToasts, AToastIsLoggedWithTheAppIdAndShownForFiveSeconds) {
    host_.bind();
    show_office_toast(host_, "The file panel failed: gone", ToastKind::Error);
    // The app id "vorn-doc" is put in front of the text in the log only; the toast below carries
    // the bare text.
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: The file panel failed: gone"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "The file panel failed: gone");
    // `ToastKind::Error` reaches the toaster as Danger, which checks the conversion by number
    // between the two enums.
    EXPECT_EQ(toasts[0].kind, MessageKind::Danger);
    EXPECT_FALSE(toasts[0].action);
    // 4.9 s in all, just inside the 5 s life. The next step brings it to 5.1 s, just past it, so
    // the pair holds the limit from both sides.
    advance(4900ms);
    EXPECT_EQ(host_.toasts().size(), 1u);
    advance(200ms);
    EXPECT_TRUE(host_.toasts().empty());
}

TEST_F(OfficeToasts, BeforeTheWindowIsBoundOrAfterItClosedAToastIsOnlyLogged) {
    show_office_toast(host_, "early", ToastKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: early"));
    // Binding and closing again leaves a host that once had a toaster, unlike the untouched host
    // of the "early" toast. Both paths must end in the log alone.
    host_.bind();
    host_.close_window();
    show_office_toast(host_, "late", ToastKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: late"));
    EXPECT_TRUE(host_.toasts().empty());
}

TEST_F(OfficeToasts, FiveFailuresInARowLeaveFourOnScreen) {
    host_.bind();
    // None of these texts holds a stopped mark or starts with "stale: ", so each comes through in
    // its own words and can be told apart below.
    for (int i = 0; i < 5; ++i) show_engine_error_toast(host_, "failure " + std::to_string(i));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 4u);
    // The fifth toast pushes out the oldest, "failure 0". The rest keep their order, oldest first.
    EXPECT_EQ(toasts.front().message, "failure 1");
    EXPECT_EQ(toasts.back().message, "failure 4");
}

// What people met: the worker link's words as the whole message. The toast says what happened and what to
// do, the log keeps the words; a stopped engine no longer silences the failures of what a person asked for.
TEST_F(OfficeToasts, AnEngineFailureSaysInWordsWhatHappenedAndWhatToDoAndLogsTheEnginesText) {
    host_.bind();
    // The first row has the mark in the middle of a longer text, the second at the start with more
    // after it, the third as the whole text. The last row is the refusal recognised by its prefix.
    const struct {
        const char* error;
        const char* key;
    } cases[] = {
        {"the navigator lists are unreadable: the lok worker failed: Broken pipe (os error 32) (signal 9)",
         "office.error.engine_stopped"},
        {"the lok worker failed: failed to fill whole buffer (signal 6): [fatal ERROR "
         "vorn_lok::worker::fatal] native stack follows",
         "office.error.engine_stopped"},
        {"the lok worker is gone", "office.error.engine_stopped"},
        {"stale: the document is at revision 8", "office.error.changed"},
    };
    // The whole table runs twice, with the engine running and with it marked as stopped, and must
    // give the same toasts both times.
    for (const bool stopped : {false, true}) {
        host_.office().engine_stopped = stopped ? std::optional<std::string>("signal 9") : std::nullopt;
        for (const auto& c : cases) {
            // Without this the line logged in the first pass would satisfy the check in the
            // second.
            vorn_platform::logging::capture_log::clear();
            show_engine_error_toast(host_, c.error);
            EXPECT_TRUE(was_logged(Level::Error, "vorn_office",
                                   std::string("vorn-doc: the engine failed: ") + c.error))
                << c.error;
            auto toasts = host_.toasts();
            ASSERT_FALSE(toasts.empty()) << c.error;
            // The rounds run on one host and their toasts pile up, so only the newest one belongs
            // to this case.
            EXPECT_EQ(toasts.back().message, office_text(c.key)) << c.error;
            EXPECT_EQ(toasts.back().kind, MessageKind::Danger);
        }
    }
    // A refusal in the engine's own sentence stands.
    show_engine_error_toast(host_, "a table has at most 99 columns, not 100");
    EXPECT_EQ(host_.toasts().back().message, "a table has at most 99 columns, not 100");
    // Pins the wording itself. The checks above compare against the same catalog key and would not
    // notice a changed sentence.
    EXPECT_EQ(
        office_text("office.error.engine_stopped").toStdString(),
        "The document engine stopped, so that did not happen. Reopen the documents from the banner, then "
        "try again.");
}

TEST_F(OfficeToasts, AFailedFilePanelSaysWhatHappenedAndLogsThePanelsText) {
    host_.bind();
    // The panel's technical text has to appear in the log and nowhere in the toast, which is
    // compared in full below.
    show_panel_error_toast(host_, "org.freedesktop.portal.Error.Failed: no portal");
    EXPECT_TRUE(
        was_logged(Level::Error, "vorn_office",
                   "vorn-doc: the file panel failed: org.freedesktop.portal.Error.Failed: no portal"));
    // The constant itself is passed, as the match is on the whole text. It selects the second
    // message without a different call.
    show_panel_error_toast(host_, kNoFolder);
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(
        toasts[0].message.toStdString(),
        "The file chooser did not open, so nothing was written. Try again; the details are in the log.");
    EXPECT_EQ(toasts[1].message, office_text("office.error.no_folder"));
}

TEST_F(OfficeToasts, AWrittenFileToastIsASuccessWithAnOpenAction) {
    host_.bind();
    // The path goes only into the open action, so the file need not exist: the test reads the
    // button's label and never presses it.
    show_open_file_toast(host_, "Exported a.pdf", "/tmp/a.pdf");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office", "vorn-doc: Exported a.pdf"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, MessageKind::Success);
    // Must hold before the label is read, since the action is optional and empty on plain toasts.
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
        // The view talks to the scripted engine, which records the calls that reach it. The tests
        // below read that record to see what got through.
        tab.view = make_view_handle(new vorn_lok::view::LokView(engine, {}));
        host_.office().tabs.push_back(std::move(tab));
        host_.office().active_tab = 3;
        // The fixture keeps a share of the engine, so the returned reference stays valid after
        // this function ends. A second call would replace it.
        engine_ = engine;
        return *engine;
    }
    std::shared_ptr<vorn_lok::view::testing::ScriptedEngine> engine_;
};

TEST_F(CommandGate, WithoutAnOpenDocumentSaveIsRefusedAndCloseTabDoesNothing) {
    host_.bind();
    std::vector<std::uint64_t> acted;
    auto act = [&](std::uint64_t id) { acted.push_back(id); };
    // Close comes first, while no toast is up, so the empty list proves that it stays silent.
    // After the two saves such a check would say nothing.
    lok::gate_tab_action(host_, lok::TabAction::CloseTab, act);
    EXPECT_TRUE(host_.toasts().empty());
    lok::gate_tab_action(host_, lok::TabAction::Save, act);
    lok::gate_tab_action(host_, lok::TabAction::SaveAs, act);
    EXPECT_TRUE(acted.empty());
    auto toasts = host_.toasts();
    // One refusal each for Save and SaveAs. The action itself was called for neither.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].message, "No open document");
    EXPECT_EQ(toasts[0].kind, MessageKind::Warning);
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_office", "vorn-doc: No open document"));

    // An active id whose tab has closed counts as none.
    host_.office().active_tab = 9;
    // There is no tab 9, so the lookup gives null and the command is refused like a save without a
    // document: a third toast joins the two above.
    lok::run_tab_command(host_, "format.bold", {});
    EXPECT_EQ(host_.toasts().size(), 3u);
}

// The window is left unbound here: the gate needs an active tab and no window to pass the id on.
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
    // The line is written even though the command is then refused, so the log shows what was asked
    // for as well as the refusal.
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office::lok", "vorn-doc: runs no.such.command"));
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, MessageKind::Danger);
    // Looks only for the command's name, so the view's sentence around it may change freely.
    EXPECT_NE(toasts[0].message.toStdString().find("no.such.command"), std::string::npos)
        << toasts[0].message.toStdString();
    // Still zero, so the refusal came before anything was queued. A queued input would count as
    // waiting work of the tab.
    EXPECT_EQ(host_.office().tabs[0].view->inputs_queued, 0u);
    EXPECT_TRUE(engine.calls().empty());
}

TEST_F(CommandGate, ANumberedCommandTravelsWithTheRevisionTheViewLastRead) {
    host_.bind();
    auto& engine = open_tab();
    // Set by hand to a number that occurs nowhere else in the test, so "@12" in the recorded call
    // can come only from here.
    host_.office().tabs[0].view->revision = 12;
    const std::vector<std::string> select{"3", "false"};
    // "object.select" takes its target by number, which means something only at a given revision,
    // so it must carry one. "format.bold" names no number and is expected without the "@" part.
    lok::run_tab_command(host_, "object.select", select);
    lok::run_tab_command(host_, "format.bold", {});
    auto has = [&](std::string_view call) {
        // Kept in a local so that the search result and `end()` belong to the same list; iterators
        // of two lists cannot be compared.
        auto calls = engine.calls();
        return std::ranges::find(calls, call) != calls.end();
    };
    // The commands reach the engine later, not within the calls above, so the test waits for the
    // one sent last. It relies on them arriving in the order sent, so the first is then in the
    // list too.
    ASSERT_TRUE(wait_until([&] { return has("commands format.bold()"); }));
    auto calls = engine.calls();
    EXPECT_NE(std::ranges::find(calls, "commands@12 object.select(3,false)"), calls.end())
        << fmt::format("{}", fmt::join(calls, " | "));
    EXPECT_NE(std::ranges::find(calls, "commands format.bold()"), calls.end())
        << fmt::format("{}", fmt::join(calls, " | "));
    // Neither command was refused on the way.
    EXPECT_TRUE(host_.toasts().empty());
}

}  // namespace
