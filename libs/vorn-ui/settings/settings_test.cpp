// The settings store against real files in a private XDG_DATA_HOME, with real child processes as the
// suite's other apps.
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <memory>

#include "vorn-platform/apps.hpp"
#include "vorn-platform/core_test_support.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/settings/app_switch.hpp"
#include "vorn-ui/settings/autosave.hpp"
#include "vorn-ui/settings/frame.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-ui/settings/watch.hpp"
#include "vorn-ui/settings/watch_retry.hpp"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives each child this
// process's environment, and with it the same private data folder.
extern char** environ;

namespace fs = std::filesystem;
namespace s = vorn_ui::settings;
using vorn_platform::logging::Level;
using vorn_platform::testing::read_file;
using vorn_platform::testing::write_file;
using vorn_qt::testing::was_logged;

namespace {

// Matches by prefix because messages such as "settings: panels saved in" end in text that differs
// from run to run. Counts whatever the capture log has gathered since it was last cleared.
std::size_t count_starting(std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.message.starts_with(prefix)) ++n;
    return n;
}

// Starts the helper program and returns at once, leaving the caller to collect it with finish().
// The argv pointers refer into `all`, which must not change after they are taken, and the list has
// to end in a null pointer.
pid_t start_child(const std::vector<std::string>& args) {
    std::vector<std::string> all = {VORN_SETTINGS_CHILD};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the one good
    // answer. It does no PATH search, which means the child's path must be usable as it stands.
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Lists the ".tmp" files in a folder, to show that a refused write left none behind. The folder
// must exist, or the iterator throws.
std::vector<std::string> temp_files(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".tmp")) out.push_back(e.path().filename().string());
    return out;
}

// The tests share this process, and the settings store outlives each of them in a static. Every
// test that uses the store therefore calls load_settings itself, after preparing its files, to get
// a new one.
class SettingsStore : public vorn_qt::testing::GuiTest {
  protected:
    fs::path shared() const { return home_.suite() / "settings.json"; }
    fs::path app_file() const { return home_.app() / "settings.json"; }

    // Runs posted events until the future has its result.
    bool result_of(QFuture<bool>& f) {
        // A timeout is noted without ending the test; the check on the next line then avoids
        // result(), which would block on an unfinished future.
        EXPECT_TRUE(wait_until([&] { return f.isFinished(); }));
        return f.isFinished() && f.result();
    }
    // Waits for a child, running the event loop meanwhile; its exit status.
    int finish(pid_t pid) {
        int status = -1;
        // WNOHANG keeps waitpid from blocking, so the app's own events, such as those of the
        // watch, are handled while the child runs.
        EXPECT_TRUE(
            wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20)));
        // A child ended by a signal gives -1. So does a timeout, because the starting status of -1
        // does not read as a normal exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits until no task is pending. Needed before asserting that something was written only once
    // or not at all, since a queued job could otherwise still add a write after the check.
    bool wait_for_writer() {
        return wait_until([] { return vorn_qt::synchronizer().pending() == 0; });
    }

    vorn_platform::testing::DataHome home_;
};

TEST_F(SettingsStore, MissingFileGivesDefaultsAndTheFirstChangeCreatesIt) {
    s::load_settings(vorn::AppKind::Doc);
    // A missing file is a normal start, not a read failure: the defaults apply and no problem is
    // recorded.
    EXPECT_EQ(s::current_settings().shared, s::SharedSettings{});
    EXPECT_FALSE(s::current_settings().shared_problem);

    auto f = s::set_shared_setting("appearance", "dark");
    EXPECT_TRUE(result_of(f));
    // The file holds just the key that was set plus the version, which the writer adds. The other
    // settings stay out of it and keep following their defaults.
    EXPECT_EQ(read_file(shared()), "{\n  \"appearance\": \"dark\",\n  \"version\": 1\n}");
    EXPECT_EQ(s::current_settings().shared.appearance, s::Appearance::Dark);
    EXPECT_EQ(vorn_qt::testing::logged("settings: changed on disk", "vorn_ui::settings").size(), 1u);

    // The same value again: written, and the identical re-read changes nothing.
    auto again = s::set_shared_setting("appearance", "dark");
    EXPECT_TRUE(result_of(again));
    // The count stays at 1 because settings_changed_on_disk returns before logging when the
    // re-read equals the state in force.
    EXPECT_EQ(vorn_qt::testing::logged("settings: changed on disk").size(), 1u);
}

TEST_F(SettingsStore, UnreadableSharedFileIsReportedAndNeverOverwritten) {
    struct Case {
        std::string text;
        std::string problem_ends;
    };
    const Case cases[] = {
        {R"({"version": 2, "appearance": "dark"})", "version 2 is newer than this Vorn reads"},
        {R"({"appearance": )", ""},
        {R"(["appearance"])", "not a JSON object"},
        {R"({"version": "1"})", "the version is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that a message from the case before cannot satisfy the log
        // checks.
        vorn_platform::logging::capture_log::clear();
        write_file(shared(), c.text);
        s::load_settings(vorn::AppKind::Doc);
        // A reference into the store's state. It stays valid through the write below, because that
        // re-reads the file into the same store and does not replace it.
        const auto& problem = s::current_settings().shared_problem;
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->starts_with(shared().string() + ": ")) << *problem;
        EXPECT_TRUE(problem->ends_with(c.problem_ends)) << *problem;
        EXPECT_EQ(s::current_settings().shared, s::SharedSettings{});
        EXPECT_TRUE(was_logged(Level::Error, "vorn_ui::settings",
                               "settings: unreadable, defaults in force: " + *problem));

        // The future finishes with false on a failed write, so the caller learns of it there,
        // while the reason goes to `unsaved` and the log.
        auto f = s::set_shared_setting("appearance", "light");
        EXPECT_FALSE(result_of(f));
        EXPECT_EQ(read_file(shared()), c.text);
        EXPECT_TRUE(temp_files(home_.suite()).empty());
        // The write is refused with the same text as the read, so the window can show one reason
        // for both.
        EXPECT_EQ(s::current_settings().unsaved.at("shared"), *problem);
        EXPECT_TRUE(
            was_logged(Level::Error, "vorn_ui::settings", "settings: appearance not saved: " + *problem));
    }
}

// Reading and writing are strict to different degrees: one value the reader refuses puts all the
// defaults in force, while the writer changes its one key and carries the refused value along.
TEST_F(SettingsStore, OneBadValuePutsEveryDefaultInForceAndIsCarriedOverByWrites) {
    write_file(shared(), R"({"author": "  Ann  ", "motion": "slow"})");
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_EQ(s::current_settings().shared, s::SharedSettings{});
    EXPECT_EQ(s::current_settings().shared_problem, "settings: motion cannot be \"slow\"");

    auto f = s::set_shared_setting("appearance", "dark");
    EXPECT_TRUE(result_of(f));
    EXPECT_EQ(read_file(shared()),
              "{\n  \"author\": \"  Ann  \",\n  \"motion\": \"slow\",\n  \"appearance\": \"dark\",\n"
              "  \"version\": 1\n}");
    // Dark is in the file but not in force: the re-read after the write still stops at the bad
    // motion, so the defaults remain.
    EXPECT_EQ(s::current_settings().shared.appearance, s::Appearance::System);
    EXPECT_TRUE(s::current_settings().shared_problem);

    write_file(shared(), R"({"author": "  Ann  ", "motion": "reduce"})");
    // Reads the file without touching the store, so the result is checked on its own and
    // `current_settings()` stays as it was.
    auto [read, problem] = s::load_shared_settings();
    EXPECT_FALSE(problem);
    // The reader trims the name, while the write above kept the file's spaces as they were.
    EXPECT_EQ(read.author, "Ann");
    EXPECT_EQ(read.motion, s::Motion::Reduce);
}

// Writes wait behind the folder's lock held by "another app"; once it is let go they land in the order they
// were made, so the last choice is the one in the file and in force.
TEST_F(SettingsStore, WritesLandInTheOrderTheyWereMade) {
    s::load_settings(vorn::AppKind::Doc);
    std::vector<s::Appearance> seen;
    // Records the state at each signal, not just at the end, so a re-read applied out of order
    // would show up in the list.
    QObject::connect(&s::store(), &s::Store::shared_changed,
                     [&] { seen.push_back(s::current_settings().shared.appearance); });
    std::vector<QFuture<bool>> writes;
    std::vector<s::Appearance> made;
    {
        fs::create_directories(home_.suite());
        // Holding the lock keeps the first job waiting and the rest queued behind it. The end of
        // this block lets go of it.
        auto held = vorn_platform::settings::lock_file(home_.suite() / ".settings.lock");
        ASSERT_TRUE(held);
        // Even rounds choose light and odd ones dark, so round 11, the last, leaves dark.
        // Neighbouring choices must differ, because a re-read equal to the state in force sends no
        // signal and would be missing from `seen`.
        for (int i = 0; i < 12; ++i) {
            writes.push_back(s::set_shared_setting("appearance", i % 2 ? "dark" : "light"));
            made.push_back(i % 2 ? s::Appearance::Dark : s::Appearance::Light);
        }
        QCoreApplication::processEvents();
        // Shows that the lock really held the writes back; otherwise the order would be tested
        // without any waiting.
        EXPECT_FALSE(fs::exists(shared()));
    }
    for (auto& w : writes) EXPECT_TRUE(result_of(w));
    EXPECT_EQ(read_file(shared()), "{\n  \"appearance\": \"dark\",\n  \"version\": 1\n}");
    // Each write's re-read saw that write: the state in force went through the choices in order.
    EXPECT_EQ(seen, made);
}

TEST_F(SettingsStore, AnOvertakenTicketWritesNothing) {
    s::load_settings(vorn::AppKind::Doc);
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    QFuture<bool> first, second;
    {
        fs::create_directories(home_.suite());
        auto held = vorn_platform::settings::lock_file(home_.suite() / ".settings.lock");
        ASSERT_TRUE(held);
        // The braces evaluate from left to right, and the tickets get generations 1 and 2. The
        // counter already stands at 2 when the lock is let go, so the first save finds itself
        // overtaken and the second still matches.
        first = s::set_shared_setting("author", "Ann", s::SaveTicket{counter, ++*counter});
        second = s::set_shared_setting("author", "Bea", s::SaveTicket{counter, ++*counter});
    }
    EXPECT_FALSE(result_of(first));
    EXPECT_TRUE(result_of(second));
    EXPECT_TRUE(
        was_logged(Level::Info, "vorn_platform::settings", "settings: author overtaken while waiting"));
    // One save for two calls: the first was skipped before writing, not written and then replaced.
    EXPECT_EQ(count_starting("settings: author saved in"), 1u);
    EXPECT_EQ(s::current_settings().shared.author, "Bea");
    // Being overtaken is a normal outcome, so it leaves no failure for the settings window to
    // show.
    EXPECT_TRUE(s::current_settings().unsaved.empty());
}

// Two other apps write different keys at the same time: both keys reach the file, and this app follows.
TEST_F(SettingsStore, TwoProcessesWritingDifferentKeysBothLand) {
    // The tests that follow other processes set the clock to null and wait in real time; none of
    // them calls advance().
    vorn_qt::set_clock(nullptr);
    s::load_settings(vorn::AppKind::Doc);
    std::vector<std::string> authors = {"set", "author"}, updates = {"set", "check_updates"};
    for (int i = 0; i < 15; ++i) {
        // The author values carry their own quotes, so each argument is JSON text like the true
        // and false of the other child.
        authors.push_back("\"a-" + std::to_string(i) + "\"");
        updates.push_back(i % 2 ? "false" : "true");
    }
    // Both children are started before either is waited for, so that their writes can overlap.
    pid_t a = start_child(authors), b = start_child(updates);
    EXPECT_EQ(finish(a), 0);
    EXPECT_EQ(finish(b), 0);
    auto object = vorn_platform::settings::read_settings_object(shared());
    ASSERT_TRUE(object);
    // Round 14 is the last for both, giving "a-14" and, 14 being even, true. Had one process
    // written back an older copy of the file, the other's key would be missing or stale.
    EXPECT_EQ((*object)["author"], "a-14");
    EXPECT_EQ((*object)["check_updates"], true);
    // Waited for, because the watch lets the file rest for its quiet time before the app reads it
    // again.
    EXPECT_TRUE(wait_until([] {
        const auto& c = s::current_settings().shared;
        return c.author == "a-14" && c.check_updates;
    }));
}

// Another process replaces the file by a rename three times in a row; this app follows shortly after the
// 150 ms quiet time, once for the whole burst, and the same way when the file turns unreadable, is mended and
// is removed.
TEST_F(SettingsStore, FollowsTheFileWhenAnotherProcessReplacesIt) {
    vorn_qt::set_clock(nullptr);
    write_file(shared(), R"({"appearance": "light"})");
    s::load_settings(vorn::AppKind::Doc);
    ASSERT_EQ(s::current_settings().shared.appearance, s::Appearance::Light);

    QElapsedTimer since;
    // Started before the child, so the measured time includes the whole quiet period after the
    // last rename. Only the lower bound is exact; the upper one is the generous three seconds of
    // the wait.
    since.start();
    EXPECT_EQ(finish(start_child({"replace", shared().string(), R"({"appearance": "dark"})",
                                  R"({"appearance": "light"})", R"({"appearance": "dark", "other": 1})"})),
              0);
    ASSERT_TRUE(wait_until([] { return s::current_settings().shared.appearance == s::Appearance::Dark; },
                           std::chrono::seconds(3)));
    EXPECT_GE(since.elapsed(), s::kReloadQuiet.count());
    std::printf("followed after %lld ms\n", static_cast<long long>(since.elapsed()));
    EXPECT_TRUE(wait_for_writer());
    // Starting from light, a reload after each rename would log three changes: dark, light and
    // dark again. One entry shows that the burst was taken as a whole.
    EXPECT_EQ(vorn_qt::testing::logged("settings: changed on disk").size(), 1u);

    EXPECT_EQ(finish(start_child({"replace", shared().string(), "{broken"})), 0);
    ASSERT_TRUE(wait_until([] { return s::current_settings().shared_problem.has_value(); }));
    // A broken file does not leave the last good values in force; the app goes back to the
    // defaults.
    EXPECT_EQ(s::current_settings().shared.appearance, s::Appearance::System);

    EXPECT_EQ(finish(start_child({"replace", shared().string(), R"({"appearance": "dark"})"})), 0);
    ASSERT_TRUE(wait_until([] { return !s::current_settings().shared_problem; }));
    EXPECT_EQ(s::current_settings().shared.appearance, s::Appearance::Dark);

    // Removal differs from breakage: the defaults come back, but without a problem, just as when
    // the file never existed.
    fs::remove(shared());
    ASSERT_TRUE(wait_until([] { return s::current_settings().shared.appearance == s::Appearance::System; }));
    EXPECT_FALSE(s::current_settings().shared_problem);
}

TEST_F(SettingsStore, AWatcherErrorIsLoggedAndWatchingGoesOn) {
    vorn_qt::set_clock(nullptr);
    // Set before the load, because load_settings starts the watch that meets these failures.
    s::testing::poll_failures = 3;
    s::load_settings(vorn::AppKind::Doc);
    ASSERT_TRUE(wait_until([] { return count_starting("settings: watching failed: ") == 3; }));
    EXPECT_TRUE(was_logged(Level::Warn, "vorn_ui::settings",
                           "settings: watching failed: " + vorn::Error::from_errno(ENOMEM).message));

    // The file does not exist until this child creates it, so this also covers a watch that began
    // without one.
    EXPECT_EQ(finish(start_child({"replace", shared().string(), R"({"appearance": "dark"})"})), 0);
    EXPECT_TRUE(wait_until([] { return s::current_settings().shared.appearance == s::Appearance::Dark; }));
    // Still three: the failures stopped when the prepared ones were used up, and following the
    // file added none.
    EXPECT_EQ(count_starting("settings: watching failed: "), 3u);
}

// The suite folder's place is taken by a file: nothing can be read or followed, the app runs on defaults
// and says why, and nothing is written over the file.
TEST_F(SettingsStore, WithoutASuiteFolderTheAppRunsOnDefaults) {
    // With a plain file in its place, the folder can neither be listed nor created, which makes
    // reads, writes and the watch fail together.
    write_file(home_.suite(), "not a folder");
    s::load_settings(vorn::AppKind::Doc);
    const auto& c = s::current_settings();
    EXPECT_EQ(c.shared, s::SharedSettings{});
    ASSERT_TRUE(c.shared_problem);
    // The two entries are the parts load_settings reads from the app's file, panels and autosave.
    // The window place is read by restore_window_place, which is not called here.
    EXPECT_EQ(c.unreadable.size(), 2u);
    // load_settings returns at its first obstacle to watching, so the reason is logged once.
    EXPECT_EQ(count_starting("settings: changes from other apps are not followed: "), 1u);
    auto f = s::set_shared_setting("motion", "reduce");
    EXPECT_FALSE(result_of(f));
    EXPECT_TRUE(c.unsaved.count("shared"));
    EXPECT_EQ(read_file(home_.suite()), "not a folder");
}

TEST_F(SettingsStore, PanelWidthsLoadDragAndWriteOnce) {
    write_file(app_file(), R"({"panels": {"right": 280}})");
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_FALSE(s::panels::panels().left);
    EXPECT_EQ(s::panels::panels().right, 280.0f);

    // A two-second drag: one write, 500 ms after the last move.
    for (int i = 0; i < 20; ++i) {
        s::panels::set_panel_width(s::panels::Side::Left, 200.0f + i * 5);
        advance(std::chrono::milliseconds(100));
    }
    // The loop already let 100 ms pass after the last move; 399 more make 499, one short of the
    // delay. The single millisecond further down completes the 500.
    advance(std::chrono::milliseconds(399));
    EXPECT_TRUE(wait_for_writer());
    EXPECT_EQ(count_starting("settings: panels saved in"), 0u);
    advance(std::chrono::milliseconds(1));
    // `saved` catches up only when the writer's result has come back to the UI thread, so this
    // waits for the whole round trip and not just for the file.
    ASSERT_TRUE(wait_until([] { return s::panels::panels().saved == s::panels::panels().revision; }));
    EXPECT_EQ(count_starting("settings: panels saved in"), 1u);
    auto object = vorn_platform::settings::read_settings_object(app_file());
    ASSERT_TRUE(object);
    // The write replaces the whole "panels" value, so the untouched right width has to come from
    // the loaded state to survive.
    EXPECT_EQ((*object)["panels"].dump(), R"({"left":295.0,"right":280.0})");

    // Loaded again from what was written.
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_EQ(s::panels::panels().left, 295.0f);
    EXPECT_EQ(s::panels::panels().right, 280.0f);
}

TEST_F(SettingsStore, AppFileProblemsAreReportedAndTheFileIsKept) {
    struct Case {
        std::string text;
        std::string panels, autosave, window;  // the unreadable texts, empty when readable
    };
    // The parts of one file are judged apart from each other: in the second case the panels are
    // refused while autosave loads normally.
    const Case cases[] = {
        {R"({"panels": {"left": 0}, "autosave": "yes", "window": {"mode": "minimized", "x": 0}})",
         "settings: panels left cannot be 0", "settings: autosave cannot be \"yes\"",
         R"(the window place cannot be {"mode":"minimized","x":0})"},
        {R"({"panels": "wide", "autosave": true})", "settings: panels cannot be \"wide\"", "", ""},
        {R"({"panels": null})", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vorn_platform::logging::capture_log::clear();
        write_file(app_file(), c.text);
        s::load_settings(vorn::AppKind::Doc);
        // Has to run before the entries are checked, because this call, not load_settings, reads
        // the window place and records its problem.
        EXPECT_FALSE(s::frame::restore_window_place(vorn::AppKind::Doc));
        const auto& unreadable = s::current_settings().unreadable;
        auto entry = [&](const char* part) { return unreadable.count(part) ? unreadable.at(part) : ""; };
        EXPECT_EQ(entry("panels"), c.panels);
        EXPECT_EQ(entry("autosave"), c.autosave);
        EXPECT_EQ(entry("window"), c.window);
        EXPECT_FALSE(s::panels::panels().left);
        // Comparing the two truth values tests both directions: the message is present when a
        // problem is expected and absent when none is.
        EXPECT_EQ(was_logged(Level::Error, "vorn_ui::settings::panels",
                             "settings: panel widths unreadable: " + c.panels),
                  !c.panels.empty());
        EXPECT_EQ(was_logged(Level::Error, "vorn_ui::settings::frame",
                             "settings: the window place is unreadable: " + c.window),
                  !c.window.empty());
    }

    // A file of a newer version: every part falls back, and no write replaces it.
    const std::string newer = R"({"version": 3, "autosave": true})";
    write_file(app_file(), newer);
    s::load_settings(vorn::AppKind::Doc);
    // The file says true, but nothing in a newer version's file is used, so the default of false
    // applies.
    EXPECT_FALSE(s::autosave::autosave_enabled());
    s::autosave::set_autosave(true);
    s::panels::set_panel_width(s::panels::Side::Right, 250);
    // Equal to kSaveDelay, so the panel write starts now and meets the same refusal as the
    // autosave write.
    advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(wait_until([] { return s::current_settings().unsaved.size() == 2; }));
    EXPECT_EQ(read_file(app_file()), newer);
    EXPECT_TRUE(temp_files(home_.app()).empty());
    // A failed save does not undo the choice: the new value stays in force for this run, with the
    // failure noted beside it.
    EXPECT_TRUE(s::autosave::autosave_enabled());
    const std::string why = app_file().string() + ": version 3 is newer than this Vorn reads";
    EXPECT_EQ(s::current_settings().unsaved.at("autosave"), why);
    EXPECT_EQ(s::current_settings().unsaved.at("panels"), why);
    EXPECT_TRUE(
        was_logged(Level::Error, "vorn_ui::settings::autosave", "settings: autosave not saved: " + why));
    EXPECT_TRUE(
        was_logged(Level::Error, "vorn_ui::settings::panels", "settings: panel widths not saved: " + why));
    // The failed write left `saved` at 0 against revision 1, so the widths are still owed and the
    // write at quit will try once more.
    EXPECT_NE(s::panels::panels().saved, s::panels::panels().revision);
}

TEST_F(SettingsStore, AutosaveTogglesWriteTheLastValueOnce) {
    // The "recovery" key belongs to neither part under test; it is there to show that the write
    // keeps what it does not know.
    write_file(app_file(), R"({"autosave": false, "recovery": {"keep": 5}})");
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_FALSE(s::autosave::autosave_enabled());
    s::autosave::set_autosave(true);
    // The value changes at once, without waiting for the file.
    EXPECT_TRUE(s::autosave::autosave_enabled());
    s::autosave::set_autosave(false);
    s::autosave::set_autosave(true);
    // Three quick toggles end in one write of the last value. The count is checked again once the
    // writer is idle, since a second write could come in after this wait has ended.
    ASSERT_TRUE(wait_until([] { return count_starting("settings: autosave saved in") == 1; }));
    EXPECT_TRUE(wait_for_writer());
    EXPECT_EQ(count_starting("settings: autosave saved in"), 1u);
    EXPECT_EQ(read_file(app_file()),
              "{\n  \"autosave\": true,\n  \"recovery\": {\n    \"keep\": 5\n  },\n  \"version\": 1\n}");
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_TRUE(s::autosave::autosave_enabled());
}

TEST_F(SettingsStore, WindowPlaceRestoresOnlyOnAScreen) {
    // The cases are built from the real screen, because whether a place is restored depends on
    // where its centre falls.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        std::string window;
        std::optional<s::frame::WindowPlace> expected;
    };
    // The first place has its centre at 160, 120, well on the screen. In the edge case x is 50
    // short of the screen's right end and half the width is 50: on a screen 800 wide starting at
    // 0, the centre lands on 800, while the last column is 799.
    const Case cases[] = {
        {R"({"mode": "maximized", "x": 10, "y": 20, "width": 300, "height": 200})",
         s::frame::WindowPlace{s::frame::WindowMode::Maximized, 10, 20, 300, 200}},
        {R"({"height": 100.5, "width": 80.25, "y": 0, "x": 0, "mode": "fullscreen", "extra": 1})",
         s::frame::WindowPlace{s::frame::WindowMode::Fullscreen, 0, 0, 80.25f, 100.5f}},
        // The centre on the right edge of the screen lies off it.
        {fmt::format(R"({{"mode": "windowed", "x": {}, "y": 0, "width": 100, "height": 100}})",
                     screen.x() + screen.width() - 50),
         std::nullopt},
        {R"({"mode": "windowed", "x": -5000, "y": -5000, "width": 100, "height": 100})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        vorn_platform::logging::capture_log::clear();
        write_file(app_file(), R"({"window": )" + c.window + "}");
        s::load_settings(vorn::AppKind::Doc);
        EXPECT_EQ(s::frame::restore_window_place(vorn::AppKind::Doc), c.expected);
        // A place off the screen is well formed and merely not used, so it leaves neither a notice
        // nor a log line.
        EXPECT_TRUE(s::current_settings().unreadable.empty());
        EXPECT_EQ(count_starting("settings: the window place"), 0u);
    }
}

TEST_F(SettingsStore, WindowPlaceIsWrittenAfterTheLastChange) {
    s::load_settings(vorn::AppKind::Doc);
    EXPECT_FALSE(s::frame::restore_window_place(vorn::AppKind::Doc));
    QWidget window;
    window.resize(300, 200);
    window.show();
    // Attached after show(), so the moves below are the first changes it has to follow.
    s::frame::save_window_place_on_close(vorn::AppKind::Doc, &window);
    for (int i = 0; i < 10; ++i) {
        window.setGeometry(30 + i, 40, 320 + i, 240);
        // Delivers the move and resize events before the clock goes on, so the delay is counted
        // from this round's change.
        QCoreApplication::processEvents();
        advance(std::chrono::milliseconds(200));
    }
    // Together with the last round's 200 ms this makes 500 ms since the final change. The rounds
    // themselves never left a long enough pause for a write.
    advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(wait_until([] { return count_starting("settings: window saved in") == 1; }));
    EXPECT_TRUE(wait_for_writer());
    EXPECT_EQ(count_starting("settings: window saved in"), 1u);
    // Round 9 is the last, giving x 39 and width 329. The values of earlier rounds never reach the
    // file.
    EXPECT_EQ(read_file(app_file()),
              "{\n  \"window\": {\n    \"mode\": \"windowed\",\n    \"x\": 39.0,\n    \"y\": 40.0,\n"
              "    \"width\": 329.0,\n    \"height\": 240.0\n  },\n  \"version\": 1\n}");
    EXPECT_EQ(s::frame::restore_window_place(vorn::AppKind::Doc),
              (s::frame::WindowPlace{s::frame::WindowMode::Windowed, 39, 40, 329, 240}));
}

// The first show's own move and resize are no change of place; the first real move is.
TEST_F(SettingsStore, AWindowNeverMovedOrResizedWritesNoPlace) {
    s::load_settings(vorn::AppKind::Doc);
    QWidget window;
    // Attached before the first show, unlike in the test above, so that it meets the events the
    // show itself brings.
    s::frame::save_window_place_on_close(vorn::AppKind::Doc, &window);
    window.setGeometry(50, 60, 300, 200);
    window.show();
    QCoreApplication::processEvents();
    // Longer than the delay, so a write wrongly started by the show would have happened by now.
    advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(wait_for_writer());
    EXPECT_EQ(count_starting("settings: window saved in"), 0u);
    EXPECT_FALSE(fs::exists(app_file()));

    // Only x changes, from 50 to 70, which is enough to count as a move.
    window.setGeometry(70, 60, 300, 200);
    QCoreApplication::processEvents();
    advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(wait_until([] { return count_starting("settings: window saved in") == 1; }));
    EXPECT_TRUE(wait_for_writer());
    EXPECT_EQ(s::frame::restore_window_place(vorn::AppKind::Doc),
              (s::frame::WindowPlace{s::frame::WindowMode::Windowed, 70, 60, 300, 200}));
}

// Quitting within 500 ms of a move and a drag: the quit hooks write the latest place and widths.
TEST_F(SettingsStore, QuitWritesWhatIsStillOwed) {
    // Quitting needs a process of its own, so the child makes the changes and ends; this process
    // only reads what it left in the shared data folder.
    EXPECT_EQ(finish(start_child({"quit-soon"})), 0);
    auto object = vorn_platform::settings::read_settings_object(app_file());
    ASSERT_TRUE(object);
    // Just the dragged side is present: a width that was never set is left out of the object, not
    // written as null.
    EXPECT_EQ((*object)["panels"].dump(), R"({"left":310.0})");
    auto place = s::frame::parse_window_place((*object)["window"]);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, (s::frame::WindowPlace{s::frame::WindowMode::Windowed, 40, 50, 500, 320}));
}

// The switch list asks where the siblings lie beside the running program: a copy of the child in a folder
// of its own, with the siblings' programs as plain files.
TEST_F(SettingsStore, AppSwitchListHoldsTheOtherInstalledAppsInKindOrder) {
    struct Case {
        std::vector<std::string> installed;
        // The kind the child is to take itself for. It is left out of its own list: 0 drops
        // VornDoc and 3 drops VornPDF.
        int running;
        std::string expected;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{"vorn-doc"}, 0, ""},
        {{"vorn-show", "vorn-table"}, 0, "VornTable apps::OpenVornTable\nVornShow apps::OpenVornShow\n"},
        {{"vorn-doc", "vorn-table", "vorn-show", "vorn-pdf", "vorn-mail", "vorn-tree", "vorn-mark",
          "vorn-agent"},
         0,
         "VornTable apps::OpenVornTable\nVornShow apps::OpenVornShow\nVornPDF apps::OpenVornPdf\n"
         "VornMail apps::OpenVornMail\nVornTree apps::OpenVornTree\nVornMark apps::OpenVornMark\n"
         "VornAgent apps::OpenVornAgent\n"},
        {{"vorn-doc", "vorn-pdf"}, 3, "VornDoc apps::OpenVornDoc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::path bin = home_.root() / "bin";
        // Emptied for each case, so that programs installed for the case before do not appear in
        // this one's list.
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::copy_file(VORN_SETTINGS_CHILD, bin / "settings-child");
        // Empty files are enough, because the list depends on the programs being there and does
        // not run them.
        for (const auto& name : c.installed) write_file(bin / name, "");
        auto run = vorn_platform::apps::run_to_end((bin / "settings-child").string(),
                                                   {"switch-list", std::to_string(c.running)});
        ASSERT_TRUE(run);
        EXPECT_TRUE(run->succeeded()) << run->err;
        // The child's output is compared with its last line break added back, except when the list
        // is empty and there is no line to end.
        EXPECT_EQ(run->out + (run->out.empty() ? "" : "\n"), c.expected);
    }
}

}  // namespace
