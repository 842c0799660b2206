// The open flow's window side and the handlers of a tab's view, over a scripted engine: how a view's state
// changes move the tab's file session, which waiting actions they release, and how failed opens end.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/open/view_notices.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;
namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_office::open;
using vorn_files::session::SessionStatus;
using vorn_lok::view::LokView;
using vorn_lok::view::testing::ScriptedEngine;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

class ViewNotices : public vorn_widgets::test::KitTest {
  protected:
    // Both tabs get their own scripted engine, so a test can drive tab 0 and read tab 1 as the one
    // that must not move. Nothing is subscribed here: most tests call the handlers directly.
    void SetUp() override {
        KitTest::SetUp();
        // The note about a tab that failed after it closed is logged at info, so the capture has
        // to start at that level; clearing keeps an earlier test's records out of the search.
        capture_log::capture("info");
        capture_log::clear();
        host_.bind();
        add_tab(0);
        add_tab(1);
    }
    void TearDown() override {
        // The tabs let go of their views while the base fixture is still up; its own teardown
        // comes after.
        host_.office().tabs.clear();
        KitTest::TearDown();
    }
    void add_tab(std::uint64_t id) {
        DocumentTab tab;
        tab.id = id;
        tab.view = make_view_handle(new LokView(std::make_shared<ScriptedEngine>(), {12000, 40000, {}}));
        host_.office().tabs.push_back(std::move(tab));
    }
    // Dereferences the lookup unchecked, so the id has to be one that SetUp added: 0 or 1.
    DocumentTab& tab(std::uint64_t id) { return *find_tab(host_.office(), id); }
    // The view as the engine left it after a state record: its modified flag and content-change count.
    void engine_says(std::uint64_t id, std::optional<std::string> modified, std::uint64_t edits,
                     ModifiedPoll& poll) {
        // Writes the view's fields and then calls the handler itself, without the view's signal.
        // The poll belongs to the caller because its last edit count must carry over from one call
        // to the next. A missing `modified` erases the entry, so that the handler's lookup finds
        // nothing at all rather than an empty text.
        LokView& view = *tab(id).view;
        if (modified)
            view.command_states[".uno:ModifiedStatus"] = *modified;
        else
            view.command_states.erase(".uno:ModifiedStatus");
        // Has to be set before the poll, which compares it with the count remembered from the last
        // call and then stores it.
        view.edits_applied = edits;
        poll_modified_status(host_, view, poll);
    }
    vorn_office::testing::OfficeTestHost host_;
};

TEST_F(ViewNotices, TheEngineModifiedFlagCountsEachNewContentChangeOnce) {
    // Starts as a fresh subscription to tab 0 would, with no edits seen. The rows run in order on
    // this one poll and session, so each row's expectation rests on the rows before it.
    ModifiedPoll poll{0, 0};
    struct Step {
        const char* what;
        std::optional<std::string> modified;
        std::uint64_t edits;
        std::uint64_t revision;
        SessionStatus status;
    };
    // The revision grows only when the flag is "true" and either was not so before or came with a
    // new edit count: 0 to 1 edits gives revision 1, 1 to 1 adds nothing, 1 to 2 gives revision 2.
    // Going back to unmodified changes the status but never lowers the revision, so it stays 2
    // although the edit count climbs to 4.
    const Step steps[] = {
        {"a first typed change", "true", 1, 1, SessionStatus::Dirty},
        {"the same flag again, nothing new", "true", 1, 1, SessionStatus::Dirty},
        {"another content change", "true", 2, 2, SessionStatus::Dirty},
        {"undone back to the loaded content", "false", 3, 2, SessionStatus::Saved},
        {"a missing flag counts as not modified", std::nullopt, 3, 2, SessionStatus::Saved},
        {"a value other than exactly true", "True", 4, 2, SessionStatus::Saved},
    };
    for (const auto& s : steps) {
        engine_says(0, s.modified, s.edits, poll);
        EXPECT_EQ(tab(0).session.revision(), s.revision) << s.what;
        EXPECT_EQ(tab(0).session.status(), s.status) << s.what;
    }
    // The poll names tab 0, so the other tab's session has counted nothing.
    EXPECT_EQ(tab(1).session.revision(), 0u);
}

TEST_F(ViewNotices, ASaveInFlightKeepsItsStatusWhenTheEngineSaysUnmodified) {
    ModifiedPoll poll{0, 0};
    // The edit makes the tab dirty and sets its engine_modified, without which the later "false"
    // would not reach back_to_saved at all.
    engine_says(0, "true", 1, poll);
    ASSERT_TRUE(tab(0).session.begin_save(false).has_value());
    engine_says(0, "false", 1, poll);
    // The handler does call back_to_saved here; the session has to ignore it while a save runs,
    // and only the tab's own copy of the engine's flag drops.
    EXPECT_EQ(tab(0).session.status(), SessionStatus::Saving);
    EXPECT_FALSE(tab(0).engine_modified);
}

TEST_F(ViewNotices, WaitingActionsRunOnlyOnceTheirOwnTabsQueueIsHandled) {
    std::vector<std::string> ran;
    // Two actions of tab 0 stand around one of tab 1, so the release has to pick by tab and still
    // keep the order of those it takes.
    auto& waits = host_.office().input_waits;
    waits.push_back({0, [&](OfficeHost&) { ran.push_back("close 0"); }});
    waits.push_back({1, [&](OfficeHost&) { ran.push_back("close 1"); }});
    waits.push_back({0, [&](OfficeHost&) { ran.push_back("save 0"); }});
    ModifiedPoll poll0{0, 0};
    // Two of three inputs applied: the queue is not drained, and a poll must leave all three
    // actions waiting.
    tab(0).view->inputs_queued = 3;
    tab(0).view->inputs_applied = 2;
    engine_says(0, "true", 1, poll0);
    // The condition never holds, so this waits the whole 50 ms and gives an action released too
    // early the time to run.
    wait_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(waits.size(), 3u);

    // Three of three applied is the first count that passes the handler's `applied >= queued`
    // check. The flag and edit count stay as they were: the release depends on the queue alone.
    tab(0).view->inputs_applied = 3;
    engine_says(0, "true", 1, poll0);
    // Released, but not run inside the handler.
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits.front().tab_id, 1u);
    // The released actions sit in zero-delay timers, so they need turns of the event loop before
    // they show up in `ran`.
    ASSERT_TRUE(wait_until([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"close 0", "save 0"}));
}

// The panes are drawn a frame after the first ask, so that the state and the tiles of a key that follow
// its input are not held back behind them.
TEST_F(ViewNotices, ABurstOfTilesAndStatesDrawsTheWindowOnceAFrameAfterItsFirstAsk) {
    subscribe_view(host_, tab(0));
    LokView& view = *tab(0).view;
    // Lets a redraw asked for during the setup land first, so that it is not counted as one of the
    // burst's.
    wait_until([] { return false; }, std::chrono::milliseconds(20));
    const int before = host_.redraws;
    // Separate from the poll that subscribe_view made for itself: engine_says hands this one
    // straight to the handler, while the repaint signals below go through the real connection.
    ModifiedPoll poll{0, 0};
    // A viewport's tiles and two pushed states, as one burst reaches the window, and a state a moment later.
    const auto asked = std::chrono::steady_clock::now();
    // With the two states that follow, these make 18 asks for a redraw, which must end as one
    // draw.
    for (int i = 0; i < 16; ++i) Q_EMIT view.repaint_requested();
    engine_says(0, "true", 1, poll);
    wait_until([] { return false; }, std::chrono::milliseconds(2));
    engine_says(0, "true", 2, poll);
    // The short wait above has to end before kRedrawWait is over, or the one draw could already
    // have happened here.
    EXPECT_EQ(host_.redraws, before);
    ASSERT_TRUE(wait_until([&] { return host_.redraws > before; }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, OfficeHost::kRedrawWait);
    // A second draw left over from the burst's later asks would turn up in this time.
    wait_until([] { return false; }, std::chrono::milliseconds(40));
    EXPECT_EQ(host_.redraws, before + 1);

    // Once the draw is done, a new ask must start a new wait; a pending mark that was never reset
    // would swallow it.
    Q_EMIT view.repaint_requested();
    ASSERT_TRUE(wait_until([&] { return host_.redraws == before + 2; }));
}

TEST_F(ViewNotices, EngineErrorsShowTheirTextAndAStaleRefusalReadsAsChanged) {
    view_error(host_, 0, "stale: the table moved at revision 7");
    view_error(host_, 1, "a document of another lok worker");
    auto toasts = host_.toasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].message, "The document changed meanwhile; try again");
    EXPECT_EQ(toasts[1].message, "a document of another lok worker");

    // No tab has the id 9, so the error ends in the log and the toast count stays at two.
    view_error(host_, 9, "late");
    EXPECT_EQ(host_.toasts().size(), 2u);
    bool logged = false;
    for (const auto& r : capture_log::records())
        logged |= r.message == "office: tab 9 failed after it closed";
    EXPECT_TRUE(logged);
}

class FailedOpens : public vorn_widgets::test::KitTest {
  protected:
    // The tests hand office_open_document a load that has already failed, so no document is loaded
    // and only the window's side of the ending runs.
    void SetUp() override {
        KitTest::SetUp();
        host_.bind();
    }
    vorn_office::testing::OfficeTestHost host_{{}, {}};
};

TEST_F(FailedOpens, ANeededPasswordAsksForItAndOtherErrorsToast) {
    struct Case {
        const char* what;
        OpenRequest request;
        vorn::Error error;
        bool prompt;
        bool password_failed;
        bool work_copy;
    };
    // This kind of error is what leads to the prompt; the request decides how the prompt looks. It
    // reports a failed password only if one was sent ("nope", "x", but not ""), and marks a work
    // copy only for a LockedCopyRequest.
    const vorn::Error locked(vorn::ErrorKind::PermissionDenied, "the document needs its password");
    std::vector<Case> cases = {
        {"a file without a password", FileRequest{"/d/a.docx", "", 1}, locked, true, false, false},
        {"a file with a wrong password", FileRequest{"/d/a.docx", "nope", 2}, locked, true, true, false},
        {"a locked work copy retried", LockedCopyRequest{"/w/doc-3/b.odt", "x"}, locked, true, true, true},
        {"a broken file", FileRequest{"/d/c.docx", "", 3}, vorn::Error::invalid_data("bad"), false, false,
         false},
        {"a worker that ended under the load", FileRequest{"/d/c.docx", "", 4},
         vorn::Error(vorn::ErrorKind::BrokenPipe, "the lok worker failed: Broken pipe (os error 32)"), false,
         false, false},
    };
    for (auto& c : cases) {
        // A prompt left by the case before would otherwise pass for this one's. Toasts are not
        // cleared, which is why they are counted from `toasts_before`.
        host_.office().dialog = std::monostate{};
        // Stands for the placeholder of the open under way; it has to go however the open ends.
        host_.office().pending_opens.push_back({7, "x"});
        auto toasts_before = host_.toasts().size();
        office_open_document(host_, 7, c.request, vorn::fail(c.error));
        EXPECT_TRUE(host_.office().pending_opens.empty()) << c.what;
        EXPECT_TRUE(host_.office().tabs.empty()) << c.what;
        auto* prompt = std::get_if<dialogs::Password>(&host_.office().dialog);
        ASSERT_EQ(prompt != nullptr, c.prompt) << c.what;
        if (prompt) {
            EXPECT_EQ(prompt->password_failed, c.password_failed) << c.what;
            EXPECT_EQ(prompt->work_copy, c.work_copy) << c.what;
            EXPECT_EQ(host_.toasts().size(), toasts_before) << c.what;
        } else {
            ASSERT_EQ(host_.toasts().size(), toasts_before + 1) << c.what;
            // The engine's words stay in the log; the person reads the cause.
            const bool ended = c.error.kind == vorn::ErrorKind::BrokenPipe;
            EXPECT_EQ(host_.toasts().back().message,
                      "/d/c.docx did not open: " +
                          office_text(ended ? "office.error.why.stopped" : "office.error.why.broken"))
                << c.what;
        }
    }
}

TEST_F(FailedOpens, AFailedFileOpenFreesItsRegistryEntrySoTheNextTryIsNoFocus) {
    vorn_test_support::TempDir dir;
    vorn_test_support::write_file(dir / "a.docx", "x");
    auto& state = host_.office();
    auto first = vorn_files::session::registry::registry_open_check(state.sessions, dir / "a.docx", false);
    ASSERT_TRUE(first.has_value());
    // The failed open must carry this very id, since it is what ties the request to the entry the
    // first check made.
    auto id = std::get<vorn_files::session::registry::Opened>(*first).id;
    office_open_document(host_, 0, FileRequest{dir / "a.docx", "", id}, vorn::fail(vorn::Error::other("no")));
    auto again = vorn_files::session::registry::registry_open_check(state.sessions, dir / "a.docx", false);
    ASSERT_TRUE(again.has_value());
    // An entry still held would give another alternative than Opened, and the person's next try
    // would look for a tab that does not exist.
    EXPECT_TRUE(std::holds_alternative<vorn_files::session::registry::Opened>(*again));
}

TEST(ScratchPath, MakesAnEmptyNumberedFolderReplacingAnOldOne) {
    vorn_test_support::TempDir dir;
    // A nested folder and a file below it show that the old content goes as a whole, not just an
    // empty folder.
    fs::create_directories(dir / "doc-4" / "inner");
    vorn_test_support::write_file(dir / "doc-4" / "old.odt", "old");
    auto made = scratch_path(dir.path(), 4);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    EXPECT_EQ(*made, dir / "doc-4");
    EXPECT_TRUE(fs::is_empty(*made));
    // A regular file as the parent makes the folder impossible to create; that has to come back as
    // a failed result.
    vorn_test_support::write_file(dir / "file", "x");
    auto blocked = scratch_path(dir / "file", 1);
    EXPECT_FALSE(blocked.has_value());
}

TEST(PathDisplayName, IsTheLastComponentWithInvalidBytesReplaced) {
    EXPECT_EQ(path_display_name("/home/me/Report.DOCX"), "Report.DOCX");
    // A trailing slash leaves an empty last component, so the folder's name is not taken instead.
    EXPECT_EQ(path_display_name("/home/me/"), "");
    // The byte FF never occurs in UTF-8; it becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(path_display_name(fs::path(std::string("/d/b\xff.odt"))), "b\xEF\xBF\xBD.odt");
}

}  // namespace

namespace {

class Readable : public vorn_widgets::test::KitTest {};

TEST_F(Readable, AFileTheUserMayNotReadIsRefusedWithItsCauseBeforeTheEngineSeesIt) {
    vorn_test_support::TempDir dir{"vorn-office-readable"};
    // The folder is opened to everyone (0755) and the file to its owner alone (0600), so the
    // refusal comes from the file and not from the way to it.
    const fs::path denied = dir.path() / "denied.docx";
    vorn_test_support::write_file(denied, "PK");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(denied.c_str(), 0600);
    // Root passes permission checks, so the reader becomes nobody in a child.
    constexpr uid_t kNobody = 65534;
    // Giving up root cannot be undone, so it happens in a child. The exit code names the step that
    // went wrong: 2 for changing the user, 3 for a file that was readable after all, 4 for another
    // errno, 5 for the wrong text.
    int status = vorn_test_support::run_in_child([&] {
        // Groups go first and the user last: without root's user id the process may no longer
        // change its groups. The parent has to be root for the same reason, or the child ends with
        // 2.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            return 2;
        auto readable = check_readable(denied);
        if (readable) return 3;
        if (readable.error().os_code != EACCES) return 4;
        return open_failure_text(readable.error()) == office_text("office.error.why.denied") ? 0 : 5;
    });
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(check_readable(denied)) << "root reads it";
}

}  // namespace
