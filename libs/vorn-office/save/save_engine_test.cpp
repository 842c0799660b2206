// Saving, Save As, the conflict with a change on disk and closing with the unsaved-changes question, on the
// real worker with the installed engine; the tabs come from the open flow.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QString>

#include "support/files.hpp"
#include "vorn-files/save.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc_clipboard.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/conflict.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_lok::client;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

// The limit for one wait. A wait ends as soon as its condition holds, so the length costs time
// just when something fails.
constexpr auto kSaveDeadline = std::chrono::seconds(30);

using vorn_office::testing::flat_text;

// The tests call the free functions of the open, save and close flows on one host and wait until
// the tab, the file or the log shows the result. They keep tab ids and look the tab up again each
// time, because a close or a reopen destroys the DocumentTab. quit_stops_ counts how often a flow
// reported that a close had stopped.
class SaveOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    // The worker runs under the C locale, as under a session without LANG: text it writes must not
    // depend on the locale's encoding.
    static void SetUpTestSuite() {
        // Copied into a string, because setenv may invalidate what getenv returned. A missing LANG
        // and an empty one are treated alike and both end up unset.
        const std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
        ::setenv("LANG", "C", 1);
        // A child process takes its environment when it starts, so this call has to stand between
        // the change of LANG and its return.
        OfficeOnEngine::SetUpTestSuite();
        if (lang.empty())
            ::unsetenv("LANG");
        else
            ::setenv("LANG", lang.c_str(), 1);
    }
    void SetUp() override {
        OfficeOnEngine::SetUp();
        // The handler captures this fixture, so TearDown has to take it out before the object
        // goes.
        close::set_quit_stopped_handler([this] { ++quit_stops_; });
    }
    // Closes the tabs while the host still lives, then drops the host, then clears the handlers.
    // The handler and the panels are set through free functions and outlast the host; a panel left
    // in place would carry references to a finished test's locals into the next one.
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : capture_log::records())
                std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        while (!host_->office().tabs.empty()) close::close_tab_now(*host_, host_->office().tabs.front().id);
        // The condition stays false, which turns the wait into a fixed 300 ms for the closes to
        // finish before the host goes.
        wait_until([] { return false; }, std::chrono::milliseconds(300));
        host_.reset();
        close::set_quit_stopped_handler({});
        save::set_save_panel({});
        close::set_open_panel({});
        OfficeOnEngine::TearDown();
    }

    // Opens the file through the open flow and waits for its tab.
    std::uint64_t open_tab(const fs::path& path) {
        // The counter holds the id of the next tab, so it has to be read before the open.
        const std::uint64_t id = host_->office().tab_counter;
        open::open_path(*host_, path, "");
        EXPECT_TRUE(wait_until([&] { return tab(id) && idle(id); }, kSaveDeadline)) << path;
        return id;
    }

    DocumentTab* tab(std::uint64_t id) { return find_tab(host_->office(), id); }
    // Compares the inputs applied with those queued; equal counts mean that no typing is on its
    // way. A tab that is gone does not count as idle, so a wait for it runs to its deadline.
    bool idle(std::uint64_t id) {
        auto* t = tab(id);
        return t && t->view->inputs_applied == t->view->inputs_queued;
    }
    void type(std::uint64_t id, std::string_view text) {
        tab(id)->view->type_text(text);
        // On a timeout ASSERT leaves this helper alone, and the calling test goes on with its next
        // line.
        ASSERT_TRUE(wait_until([&] { return idle(id); }, kSaveDeadline));
    }
    // A closed tab counts as done, since a save may end in a close. The answer is also true before
    // a save has begun, so the tests look at the file or the session to learn whether one ran.
    bool save_done(std::uint64_t id) {
        return wait_until([&] { return !tab(id) || !tab(id)->saving; }, kSaveDeadline);
    }
    // Searches the messages kept so far, including those from before the step under test. A test
    // that expects the same text twice has to clear the log in between.
    static bool logged_text(std::string_view part) {
        for (const auto& r : capture_log::records())
            if (r.message.find(part) != std::string::npos) return true;
        return false;
    }
    template <class D>
    bool dialog_is() {
        // The office has one dialog slot, and monostate in it means that no dialog shows.
        return std::holds_alternative<D>(host_->office().dialog);
    }

    // The document's text as the engine holds it now.
    std::string tab_text(std::uint64_t id) {
        // Exports through the tab's own handle, past the save flow, so typing that no save has
        // written is included and the session stays untouched. Each call writes to the same
        // scratch file.
        const fs::path out = root_ / "tab-text.txt";
        auto written = lock_->with([&](auto& client) {
            return tab(id)->view->handle().save_as(*client, vorn_ipc::file_url(out), "txt");
        });
        EXPECT_TRUE(written) << written.error().message;
        return vorn_test_support::read_file(out);
    }

    int quit_stops_ = 0;
};

// Mode 0444 binds root too, so the test meets what an ordinary user meets.
TEST_F(SaveOnEngine, AReadOnlyFileSaysSoKeepsItsBytesAndTheTypingGoesToSaveAs) {
    using vorn_files::session::SessionStatus;
    const fs::path path = make_document("ch1.docx", "Chapter one");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string original = vorn_test_support::read_file(path);
    const auto id = open_tab(path);
    EXPECT_TRUE(logged_text("vorn-doc: " + path.string() + " opens read-only: the file refuses writing"));
    // Status and access are separate: the first says how the session stands, the second why the
    // file cannot be written.
    EXPECT_EQ(tab(id)->session.status(), SessionStatus::ReadOnly);
    EXPECT_EQ(tab(id)->access, vorn_files::save::WriteAccess::FileReadOnly);
    EXPECT_EQ(tab_state_label(*tab(id)), "office.state.read_only");
    // The engine edits its own writable copy, so no key is lost.
    type(id, "Typed ");
    EXPECT_NE(tab_text(id).find("Typed Chapter one"), std::string::npos) << tab_text(id);

    // Save As onto the file itself is refused like Save.
    save::office_save_as(*host_, id, path, CloseScope::None);
    // The checks on path and format let this through, because the tab itself holds the file in the
    // same format. The refusal comes from the save that starts after them, hence the wait.
    ASSERT_TRUE(save_done(id));
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_EQ(host_->toasts().back().message.toStdString(), "ch1.docx did not save: Read-only");

    // Save says why it cannot, then offers Save As.
    const fs::path copy = root_ / "ch1-copy.docx";
    std::string suggested;
    // This panel replies inside the call, so the Save As has already been asked for when save_tab
    // returns, and both the toast and the suggested name can be checked at once.
    save::set_save_panel([&](OfficeHost&, const fs::path&, const std::string& name, auto reply) {
        suggested = name;
        reply(copy);
    });
    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_EQ(host_->toasts().size(), 2u);
    EXPECT_EQ(host_->toasts().back().message.toStdString(), "ch1.docx did not save: Read-only");
    EXPECT_EQ(suggested, "ch1.docx");
    // The saving flag is down before a save starts as well as after it ends, so the wait asks for
    // the new file too.
    ASSERT_TRUE(wait_until([&] { return fs::exists(copy) && !tab(id)->saving; }, kSaveDeadline));
    EXPECT_EQ(vorn_test_support::read_file(path), original);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
    EXPECT_NE(text_of(copy).find("Typed Chapter one"), std::string::npos) << text_of(copy);

    // The copy is the tab's own file now, and saves in place.
    EXPECT_EQ(tab(id)->display_name, "ch1-copy.docx");
    // The session that refused writing has been replaced by one that may save, which the next save
    // relies on.
    EXPECT_EQ(tab(id)->session.status(), SessionStatus::Saved);
    // The cursor still stands behind "Typed ", so the new word lands there and the text becomes
    // "Typed More Chapter one".
    type(id, "More ");
    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    EXPECT_NE(text_of(copy).find("Typed More Chapter one"), std::string::npos) << text_of(copy);
    // Still the two toasts from before: the save in place raised none.
    EXPECT_EQ(host_->toasts().size(), 2u);
    EXPECT_EQ(vorn_test_support::read_file(path), original);
}

// One tab loses its file twice, by a rename before a Save and by a removal before a Save As to the
// same path. The text grows from "One Body" to "One Two Body", so each check can tell that its own
// save wrote the file.
TEST_F(SaveOnEngine, AFileMovedAwayOrDeletedIsWrittenAgainBySaveAndBySaveAsToItsName) {
    const fs::path path = make_document("moved.docx", "Body");
    const auto id = open_tab(path);
    type(id, "One ");
    fs::rename(path, root_ / "elsewhere.docx");
    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    EXPECT_NE(text_of(path).find("One Body"), std::string::npos);
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::Saved);

    type(id, "Two ");
    fs::remove(path);
    save::office_save_as(*host_, id, path, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    EXPECT_NE(text_of(path).find("One Two Body"), std::string::npos);
    EXPECT_TRUE(host_->toasts().empty()) << host_->toasts().front().message.toStdString();
}

// The folder has to go after the tab is open: the session still names project/k.docx, but its
// parent is no longer a directory, so the panel's folder is looked for elsewhere.
TEST_F(SaveOnEngine, SaveAsRescuesATabWhoseFolderWasMovedAwayAndCopiesKeepTheOriginalsMode) {
    fs::create_directories(root_ / "project");
    const fs::path path = make_document("project/k.docx", "Body");
    ::chmod(path.c_str(), 0600);
    const auto id = open_tab(path);
    type(id, "Typed ");
    fs::rename(root_ / "project", root_ / "moved");
    fs::create_directories(root_ / "rescue");
    // An empty home of the test's own, together with the configuration folder inside it, keeps the
    // documents folder of whoever runs the test out of the lookup.
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    const std::string kept_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    fs::path asked_folder;
    save::set_save_panel([&](OfficeHost&, const fs::path& folder, const std::string&, auto reply) {
        asked_folder = folder;
        reply(root_ / "rescue" / "k.docx");
    });
    // The tab's folder is gone, so the panel opens at home; the copy is written and the tab follows it.
    save::ask_save_location(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    ::setenv("HOME", kept_home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // No Documents folder exists in this home, so the first place fails the directory test and the
    // home folder itself is taken.
    EXPECT_EQ(asked_folder, home);
    EXPECT_TRUE(host_->toasts().empty()) << host_->toasts().front().message.toStdString();
    const fs::path rescued = root_ / "rescue" / "k.docx";
    EXPECT_NE(text_of(rescued).find("Typed Body"), std::string::npos);
    // The session keeps the resolved path, so the expected one is made canonical as well.
    EXPECT_EQ(*tab(id)->session.path(), fs::canonical(rescued));
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::Saved);
    // A private original gives a private copy.
    struct stat st {};
    ASSERT_EQ(::stat(rescued.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. Under a common umask of 022 a newly made file
    // would show 0644, so 0600 shows that the mode was carried over.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With no home there is no folder to open the panel in, and ask_save_location ends after its
// toast. The scope is Quit, yet the counter stays at 0, which pins down the one stop that is not
// reported.
TEST_F(SaveOnEngine, WithoutAnyFolderForThePanelNothingIsWrittenAndTheQuitIsNotToldItStopped) {
    const auto id = open_tab(make_document("nowhere.docx", "Body"));
    type(id, "Typed ");
    // An untitled tab: its copy has no file of its own.
    open::open_copy_of(*host_, make_document("blank.docx", "Blank"));
    // The copy's tab takes the number after the first one, hence id + 1.
    ASSERT_TRUE(wait_until([&] { return tab(id + 1) && idle(id + 1); }, kSaveDeadline));
    const std::string kept_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", (root_ / "no-home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "no-home" / ".config").c_str(), 1);
    bool asked = false;
    // This panel gives no answer; it just records that it was opened, which must not happen here.
    save::set_save_panel([&](OfficeHost&, const fs::path&, const std::string&, auto) { asked = true; });
    save::ask_save_location(*host_, id + 1, CloseScope::Quit);
    ::setenv("HOME", kept_home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(asked);
    EXPECT_EQ(quit_stops_, 0);
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_EQ(host_->toasts().front().message, office_text("office.error.no_folder"));
    EXPECT_TRUE(logged_text("vorn-doc: the file panel failed: no documents folder"));
}

TEST_F(SaveOnEngine, ASaveWritesWhatWasTypedAndTheClosedTabAsksNothing) {
    const fs::path path = make_document("letter.docx", "Dear reader");
    const auto id = open_tab(path);
    type(id, "Hello ");

    save::save_tab(*host_, id, CloseScope::None);
    // The export runs on after save_tab returns, so the flag is up straight away.
    EXPECT_TRUE(tab(id)->saving);
    ASSERT_TRUE(save_done(id));
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::Saved);
    EXPECT_TRUE(logged_text("office: saved "));
    EXPECT_NE(text_of(path).find("Hello Dear reader"), std::string::npos) << text_of(path);

    // The save recorded the new undo history, so the close needs no question.
    close::request_close_tab(*host_, id, CloseScope::Tab);
    ASSERT_TRUE(wait_until([&] { return !tab(id); }, kSaveDeadline));
    EXPECT_TRUE(dialog_is<std::monostate>());
    // The tab is the first of this host, so its id in the message is 0.
    EXPECT_TRUE(logged_text("office: closing tab 0 asked, then Tab"));
    EXPECT_TRUE(logged_text("office: closed letter.docx"));
}

// The engine clears its modified flag as it saves, and that state reaches the window a moment after the
// save's reply: a close asked in between asks nothing either.
TEST_F(SaveOnEngine, ACloseRightAfterTheSaveAsksNothingWhileTheEnginesStateIsOnItsWay) {
    const fs::path path = make_document("quick.docx", "Body");
    const auto id = open_tab(path);
    type(id, "Typed ");
    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    // Once the state has come, the tab is put back as it stood before it came.
    ASSERT_TRUE(wait_until([&] { return !tab(id)->engine_modified; }, kSaveDeadline));
    // Sets the older value by hand, because the short gap between reply and state cannot be hit
    // reliably by timing. The flag now claims an edit although the file is up to date.
    tab(id)->engine_modified = true;

    close::request_close_tab(*host_, id, CloseScope::Tab);
    // Waits for either outcome. A question that should not come ends the wait at once, and the two
    // checks below then name it.
    ASSERT_TRUE(wait_until([&] { return !tab(id) || !dialog_is<std::monostate>(); }, kSaveDeadline));
    EXPECT_FALSE(tab(id));
    EXPECT_TRUE(dialog_is<std::monostate>());
}

// The work folder's disk (the data folder's) is full while the file's has room: a real tmpfs, filled up.
// The save still writes the file; the engine's failure in the full folder names the full disk.
TEST_F(SaveOnEngine, ASaveReachesADiskWithRoomWhenTheWorkFolderIsFull) {
    const fs::path path = make_document("roomy.docx", "Room");
    const auto id = open_tab(path);
    type(id, "Typed ");
    const fs::path full = tab(id)->work_folder;
    // Mounting needs rights that the test may lack; it is then skipped, not failed.
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
    // A destructor does the unmounting, so it also happens when an ASSERT leaves the test early.
    // MNT_DETACH lets the mount go even while a process still has files open in it.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    {
        std::ofstream filler(full / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes until the disk refuses. No more than 16 blocks of 4096 bytes fit into 64 KiB, so
        // the loop is short.
        while (filler.write(block.data(), block.size())) {
        }
    }

    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::Saved);
    EXPECT_NE(text_of(path).find("Typed Room"), std::string::npos) << text_of(path);
    // Without this line the test would also pass if the folder had not been full: the log has to
    // show the failed attempt and the move to another place.
    EXPECT_TRUE(logged_text("No space left on device (os error 28)); it goes to"));
}

// LibreOfficeKit 7.4 writes every save of a password-opened document without its password: the save in
// place is refused so the file keeps its protection, and Save As writes an unprotected copy on request.
TEST_F(SaveOnEngine, APasswordDocumentStaysLockedAndLeavesNoCopyInTheWorkFolder) {
    const fs::path path = root_ / "secret.docx";
    fs::copy_file(fs::path(VORN_TESTDATA) / "secret.docx", path);
    const std::string original = vorn_test_support::read_file(path);
    // Takes the id by hand, since open_tab offers no way to pass a password.
    const std::uint64_t id = host_->office().tab_counter;
    open::open_path(*host_, path, "secret");
    // A decrypting load is slow on a busy machine.
    ASSERT_TRUE(wait_until([&] { return tab(id) && idle(id); }, 3 * kSaveDeadline));
    const fs::path work_folder = tab(id)->work_folder;
    type(id, "Typed ");

    save::save_tab(*host_, id, CloseScope::None);
    // The refusal comes within the call, so the toast can be checked without a wait.
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_EQ(host_->toasts().back().message.toStdString(),
              "secret.docx did not save: " + std::string(save::kSealedSaveRefused));
    EXPECT_EQ(vorn_test_support::read_file(path), original);
    // Tries to open the file without its password. A file that kept its protection fails with
    // PermissionDenied; if the open succeeds, the document is closed again and the assertion below
    // fails.
    auto locked = lock_->with([&](auto& client) -> vorn::Status {
        auto without = client->open(vorn_ipc::file_url(path));
        if (!without) return vorn::fail(without.error());
        (void)without->close(*client);
        return {};
    });
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind, vorn::ErrorKind::PermissionDenied);

    // Save As writes the typed text to a new file; the engine's copy does not stay behind.
    const fs::path copy = root_ / "open-copy.docx";
    save::set_save_panel([&](OfficeHost&, const fs::path&, const std::string&, auto reply) { reply(copy); });
    save::ask_save_location(*host_, id, CloseScope::None);
    // Waits for the file as well as the flag, which is also down before the save begins.
    ASSERT_TRUE(wait_until([&] { return fs::exists(copy) && !tab(id)->saving; }, kSaveDeadline));
    EXPECT_NE(text_of(copy).find("Typed Locked words"), std::string::npos) << text_of(copy);
    for (const auto& entry : fs::directory_iterator(work_folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("save.")) << entry.path();
    // The tab now stands for the unprotected copy, so the seal that stopped the first save is off.
    EXPECT_FALSE(tab(id)->sealed);

    close::request_close_tab(*host_, id, CloseScope::Tab);
    ASSERT_TRUE(wait_until([&] { return !tab(id); }, kSaveDeadline));
    // Closing the tab removes its work folder with whatever the engine kept there.
    EXPECT_FALSE(fs::exists(work_folder));
}

TEST_F(SaveOnEngine, ADocumentCloseThatFailsAfterItsWindowWentIsLogged) {
    // A tab whose handle no worker of this client knows: its close fails in the engine link.
    DocumentTab foreign;
    foreign.id = 7;
    DocHandle handle{.worker = 999, .doc = 1};
    foreign.view = make_view_handle(
        new vorn_lok::view::LokView(handle, {12000, 40000, {}}, lock_, std::make_shared<SystemClipboard>()));
    foreign.work_folder = root_ / "work" / "doc-7";
    fs::create_directories(foreign.work_folder);
    // Put into the list directly, past the open flow, which could not produce such a handle.
    host_->office().tabs.push_back(std::move(foreign));
    close::close_tab_now(*host_, 7);
    // Tab and window are both gone when the failure arrives, so the log is the place left to
    // report it.
    host_->close_window();
    EXPECT_TRUE(wait_until(
        [] {
            return logged_text(
                "office: closing a document failed after its window: a document of another lok worker");
        },
        kSaveDeadline));
}

TEST_F(SaveOnEngine, ASaveWaitsForQueuedTypingAndASecondSaveForTheRunningOne) {
    const fs::path path = make_document("queued.docx", "Body");
    const auto id = open_tab(path);
    // Calls the view directly, because the helper would wait until the input was applied. It has
    // to be still queued when the save is asked for.
    tab(id)->view->type_text("Typed ");
    EXPECT_EQ(tab_state_label(*tab(id)), "office.state.dirty");
    save::save_tab(*host_, id, CloseScope::None);
    EXPECT_TRUE(logged_text("vorn-doc: tab " + std::to_string(id) + " waits for queued input"));
    // The second save has to come while the first one runs; any earlier it would meet the wait for
    // input and log the other message.
    ASSERT_TRUE(wait_until([&] { return tab(id)->saving; }, kSaveDeadline));
    save::save_tab(*host_, id, CloseScope::None);
    EXPECT_TRUE(logged_text("office: a save of tab " + std::to_string(id) + " waits for the running one"));
    EXPECT_EQ(tab_state_label(*tab(id)), "office.state.saving");
    ASSERT_TRUE(wait_until(
        [&] {
            int saved = 0;
            // The comparison adds 1 for each matching message. Two are needed, because the second
            // save must run after the first and not be dropped.
            for (const auto& r : capture_log::records()) saved += r.message.starts_with("office: saved ");
            return saved == 2 && !tab(id)->saving;
        },
        kSaveDeadline));
    EXPECT_NE(text_of(path).find("Typed Body"), std::string::npos) << text_of(path);
}

TEST_F(SaveOnEngine, ATabClosedWhileItsExportRunsWritesNothing) {
    const fs::path path = make_document("gone.docx", "Before");
    const auto id = open_tab(path);
    type(id, "After ");
    const auto before = vorn_files::save::read_file_bytes(path);
    // The first call starts the export and the second waits behind it, so the close has to stop
    // both from writing.
    save::save_tab(*host_, id, CloseScope::None);
    save::save_tab(*host_, id, CloseScope::None);
    close::close_tab_now(*host_, id);
    ASSERT_TRUE(wait_until(
        [&] { return logged_text("office: tab " + std::to_string(id) + " closed during its save"); },
        kSaveDeadline));
    // That nothing gets written cannot be waited for, so a fixed 200 ms gives a late write the
    // chance to show.
    wait_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(logged_text("office: saved "));
    EXPECT_EQ(vorn_files::save::read_file_bytes(path), before);
}

TEST_F(SaveOnEngine, AFormatThatCannotBeSavedFailsWithItsExtensionAndMarksTheSession) {
    const fs::path path = make_document("notes.docx", "x");
    const auto id = open_tab(path);
    // The same file under a name whose extension no save format has.
    const fs::path renamed = root_ / "notes.md";
    fs::rename(path, renamed);
    // Session and name are set by hand to those of a tab on notes.md, while the document in the
    // engine stays the one that was loaded as docx.
    tab(id)->session = *vorn_files::session::FileSession::open(renamed);
    tab(id)->display_name = "notes.md";

    save::save_tab(*host_, id, CloseScope::Tab);
    // The format is checked before any export starts, so the flag has not gone up.
    EXPECT_FALSE(tab(id)->saving);
    EXPECT_TRUE(logged_text("vorn-doc: notes.md did not save: cannot save .md"));
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::SaveFailed);
    // The save was part of closing a tab, and its failure reports the stop even though no quit was
    // asked for.
    EXPECT_EQ(quit_stops_, 1);
}

TEST_F(SaveOnEngine, AChangeOnDiskRaisesTheConflictAndKeepMineWritesOverIt) {
    const fs::path path = make_document("shared.docx", "Original");
    const auto id = open_tab(path);
    type(id, "Mine ");
    const fs::path other = make_document("other.docx", "Written elsewhere, a longer text");
    // Overwrites the file in place with a longer text, so it differs from what the tab opened in
    // size as well as content.
    fs::copy_file(other, path, fs::copy_options::overwrite_existing);

    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(save_done(id));
    ASSERT_TRUE(dialog_is<dialogs::Conflict>());
    EXPECT_EQ(tab(id)->session.status(), vorn_files::session::SessionStatus::ExternalModified);
    // A conflict is a question and not a failed save, so no error text may appear beside it.
    EXPECT_FALSE(logged_text("did not save"));
    // Until the question is answered, the other text stays on disk.
    EXPECT_NE(text_of(path).find("Written elsewhere"), std::string::npos);

    save::answer_conflict_keep(*host_, id, CloseScope::None);
    // The slot is emptied before the save starts, and that save raises no new dialog, so this
    // holds without a wait.
    EXPECT_TRUE(dialog_is<std::monostate>());
    ASSERT_TRUE(save_done(id));
    // The tab's text replaces the file as a whole; nothing is merged from the other version.
    EXPECT_NE(text_of(path).find("Mine Original"), std::string::npos) << text_of(path);
    EXPECT_FALSE(tab(id)->session.conflict());
}

TEST_F(SaveOnEngine, ReloadFromDiskClosesTheTabAndOpensItsFileAgain) {
    const fs::path path = make_document("reload.docx", "Original");
    const auto id = open_tab(path);
    type(id, "Mine ");
    fs::copy_file(make_document("newer.docx", "Newer text from elsewhere"), path,
                  fs::copy_options::overwrite_existing);

    // The Quit scope matters later: reloading cannot go together with quitting, so the answer has
    // to report the stop.
    save::save_tab(*host_, id, CloseScope::Quit);
    ASSERT_TRUE(save_done(id));
    ASSERT_TRUE(dialog_is<dialogs::Conflict>());
    save::answer_conflict_reload(*host_, id, CloseScope::Quit);
    // The old tab closes within the answer, while the new one needs the engine and is waited for
    // below.
    EXPECT_FALSE(tab(id));
    // One report for the whole course: raising the question adds none, the reload answer adds one.
    EXPECT_EQ(quit_stops_, 1);
    // The file comes back as a new tab with the disk's content; the local edit is gone.
    ASSERT_TRUE(wait_until([&] { return tab(id + 1) && idle(id + 1); }, kSaveDeadline));
    EXPECT_EQ(tab(id + 1)->display_name, "reload.docx");
    EXPECT_EQ(*tab(id + 1)->session.path(), fs::canonical(path));
    // Reads the file and not the tab. The text from elsewhere is still there, so the local edit
    // did not get written on the way.
    EXPECT_NE(text_of(path).find("Newer text"), std::string::npos);
}

TEST_F(SaveOnEngine, SaveAsWritesTheNewFormatAndRefusesAnotherTabsFile) {
    const fs::path path = make_document("report.docx", "Quarterly");
    const auto id = open_tab(path);
    const fs::path held = make_document("held.odt", "Held");
    const auto other = open_tab(held);
    fs::path asked_folder;
    std::string suggested;
    // The panel below captures this by reference, so a new value before the second request changes
    // its reply.
    fs::path answer = root_ / "report.odt";
    save::set_save_panel([&](OfficeHost&, const fs::path& folder, const std::string& name, auto reply) {
        asked_folder = folder;
        suggested = name;
        reply(answer);
    });

    save::ask_save_location(*host_, id, CloseScope::None);
    EXPECT_EQ(asked_folder, root_);
    // The proposal ends in docx, yet the file becomes an odt, because the name the panel returns
    // decides.
    EXPECT_EQ(suggested, "report.docx");
    ASSERT_TRUE(save_done(id));
    EXPECT_EQ(tab(id)->display_name, "report.odt");
    EXPECT_EQ(*tab(id)->session.path(), fs::canonical(answer));
    EXPECT_EQ(tab(id)->open_mode, OpenMode::Plain);
    EXPECT_NE(text_of(answer).find("Quarterly"), std::string::npos);
    // The file is an ODF package now.
    EXPECT_EQ(vorn_files::save::read_file_bytes(answer)->substr(0, 2), "PK");
    // An ODF package is a zip file whose media type entry is stored uncompressed, so its text can
    // be found in the raw bytes.
    EXPECT_NE(vorn_files::save::read_file_bytes(answer)->find("opendocument.text"), std::string::npos);

    answer = held;
    save::ask_save_location(*host_, id, CloseScope::Quit);
    // A file held by another tab is refused before any export, so flag, log and counter can all be
    // checked without a wait.
    EXPECT_FALSE(tab(id)->saving);
    EXPECT_TRUE(logged_text("vorn-doc: held.odt is open in another tab"));
    EXPECT_EQ(quit_stops_, 1);
    EXPECT_NE(text_of(held).find("Held"), std::string::npos);
    EXPECT_TRUE(tab(other));
}

TEST_F(SaveOnEngine, SaveAsRefusesAFormatItCannotWriteAndAConversionOntoTheTabsOwnFile) {
    const fs::path path = make_document("own.docx", "Own");
    const auto id = open_tab(path);
    // The first two fail on the format, one by an unknown extension and one by having none. The
    // third lies in a folder that does not exist, so it fails as a path before its format is
    // looked at.
    const std::pair<fs::path, std::string> cases[] = {
        {root_ / "notes.md", "vorn-doc: Save As writes .docx, .odt"},
        {root_ / "Report", "vorn-doc: Save As writes .docx, .odt"},
        {root_ / "missing" / "a.docx", "vorn-doc: own.docx did not save: "},
    };
    for (const auto& [target, toast] : cases) {
        // The first two cases expect the same text, so without this the second could pass on the
        // first one's message.
        capture_log::clear();
        save::office_save_as(*host_, id, target, CloseScope::None);
        EXPECT_TRUE(logged_text(toast)) << target;
        EXPECT_FALSE(fs::exists(target)) << target;
    }
    // Its own file under another extension (a second name of the same file) is a conversion; in a risk mode
    // even the same format is.
    const fs::path same_other_format = root_ / "own.odt";
    // A hard link gives one file two names, so the check for the same file finds this tab although
    // the path differs, and docx against odt makes it a conversion.
    fs::create_hard_link(path, same_other_format);
    capture_log::clear();
    save::office_save_as(*host_, id, same_other_format, CloseScope::None);
    EXPECT_TRUE(logged_text("A conversion writes a new file; pick another name"));
    tab(id)->open_mode = OpenMode::Macros;
    capture_log::clear();
    save::office_save_as(*host_, id, path, CloseScope::None);
    EXPECT_TRUE(logged_text("A conversion writes a new file; pick another name"));
    // Both refusals come before an export, so no save was started.
    EXPECT_FALSE(tab(id)->saving);
}

TEST_F(SaveOnEngine, ClosingAnEditedTabAsksAndEachAnswerDoesWhatItSays) {
    const fs::path first = make_document("first.docx", "First");
    const fs::path second = make_document("second.docx", "Second");
    const fs::path third = make_document("third.docx", "Third");
    const auto a = open_tab(first);
    const auto b = open_tab(second);
    const auto c = open_tab(third);
    // Two tabs are edited and the third is left alone, so one pass can show the discard, the save
    // and the close without a question.
    type(a, "Edited ");
    type(b, "Kept ");

    // Quit: the first tab asks; Cancel stops the quit and keeps every tab.
    close::request_close_tab(*host_, a, CloseScope::Quit);
    ASSERT_TRUE(wait_until([&] { return dialog_is<dialogs::Unsaved>(); }, kSaveDeadline));
    EXPECT_EQ(std::get<dialogs::Unsaved>(host_->office().dialog).tab_id, a);
    close::answer_unsaved_cancel(*host_);
    // The cancel reports one stop, and all three tabs remain for the next round.
    EXPECT_EQ(quit_stops_, 1);
    EXPECT_EQ(host_->office().tabs.size(), 3u);

    // Window: Don't Save drops the first tab's edits; the second asks next, Save writes it and closes it;
    // the third, unchanged, closes without a question.
    close::request_close_tab(*host_, a, CloseScope::Window);
    ASSERT_TRUE(wait_until([&] { return dialog_is<dialogs::Unsaved>(); }, kSaveDeadline));
    close::answer_unsaved_discard(*host_, a, CloseScope::Window);
    EXPECT_FALSE(tab(a));
    ASSERT_TRUE(wait_until(
        [&] {
            // The kind of dialog alone is not enough: tab a raised the same one before, so the id
            // has to be that of b.
            return dialog_is<dialogs::Unsaved>() &&
                   std::get<dialogs::Unsaved>(host_->office().dialog).tab_id == b;
        },
        kSaveDeadline));
    // The Window scope goes along with the save, so the closing carries on with the third tab once
    // the file is written.
    close::answer_unsaved_save(*host_, b, CloseScope::Window);
    ASSERT_TRUE(wait_until([&] { return host_->office().tabs.empty(); }, kSaveDeadline));
    EXPECT_TRUE(dialog_is<std::monostate>());
    // The discarded edit must not turn up in the file, while the saved one below must.
    EXPECT_EQ(text_of(first).find("Edited"), std::string::npos);
    EXPECT_NE(text_of(second).find("Kept Second"), std::string::npos);
    EXPECT_FALSE(tab(c));
    // Tab a was the first of this host, so its work folder carries the number 0.
    EXPECT_FALSE(fs::exists(root_ / "work" / "doc-0"));
}

TEST_F(SaveOnEngine, ASignedTabSavedAsANewFileReopensFromWhatWasWritten) {
    const fs::path path = make_document("signed.docx", "Signed body");
    const auto id = open_tab(path);
    // Set by hand on an unsigned document, since Save As decides by this field whether the tab
    // reopens.
    tab(id)->open_mode = OpenMode::Signed;
    const fs::path copy = root_ / "unsigned.docx";
    save::set_save_panel([&](OfficeHost&, const fs::path&, const std::string&, auto reply) { reply(copy); });

    // A plain save of a signed tab is a Save As.
    save::save_tab(*host_, id, CloseScope::None);
    // The reopened file is a new tab under a new id, so the wait asks for the old one to go and
    // for the last tab in the list to be ready.
    ASSERT_TRUE(wait_until(
        [&] { return !tab(id) && !host_->office().tabs.empty() && idle(host_->office().tabs.back().id); },
        kSaveDeadline));
    EXPECT_TRUE(logged_text("office: tab " + std::to_string(id) + " reopens the file it wrote"));
    const DocumentTab& reopened = host_->office().tabs.back();
    EXPECT_EQ(reopened.display_name, "unsigned.docx");
    // The written copy carries no signature, so its tab opens as plain.
    EXPECT_EQ(reopened.open_mode, OpenMode::Plain);
    EXPECT_NE(text_of(copy).find("Signed body"), std::string::npos);
}

TEST_F(SaveOnEngine, TheOpenPanelOpensTheChosenFileAndReportsACancelOrAFailure) {
    const fs::path path = make_document("chosen.docx", "Chosen");
    using Chosen = std::variant<std::vector<fs::path>, std::string>;
    Chosen next;
    // Replies with whatever next holds at that moment. An empty list stands for a cancel and a
    // string for a failure.
    close::set_open_panel([&](OfficeHost&, bool folder_mode, auto reply) {
        EXPECT_FALSE(folder_mode);
        reply(next);
    });
    const struct {
        Chosen chosen;
        std::string line;
    } cases[] = {
        {std::vector<fs::path>{}, "office: the file panel was cancelled"},
        {std::string("no portal"), "vorn-doc: the file panel failed: no portal"},
    };
    for (const auto& c : cases) {
        capture_log::clear();
        next = c.chosen;
        close::ask_for_path(*host_, false, close::finish_close_panel);
        EXPECT_TRUE(logged_text(c.line)) << c.line;
    }
    // Neither a cancel nor a failure may open a tab, so the first tab below gets the id 0.
    EXPECT_TRUE(host_->office().tabs.empty());

    // The second path does not exist. It is passed to show that one file is opened even when the
    // panel returns several.
    next = std::vector<fs::path>{path, root_ / "ignored.docx"};
    close::ask_for_path(*host_, false, close::finish_close_panel);
    ASSERT_TRUE(wait_until([&] { return tab(0) && idle(0); }, kSaveDeadline));
    EXPECT_EQ(tab(0)->display_name, "chosen.docx");
    EXPECT_EQ(host_->office().tabs.size(), 1u);
}

}  // namespace

namespace {

TEST_F(SaveOnEngine, ATextFileKeepsItsEncodingAndItsByteOrderMarkOrItsLackOfOne) {
    const std::string text = "Gr\u00fc\u00dfe \u4f60\u597d";
    // Writes the byte order mark and then each 16-bit unit in the chosen order: U+00FC becomes FC
    // 00 in little endian and 00 FC in big endian.
    auto utf16 = [](std::string_view utf8, bool little) {
        std::string out(little ? "\xFF\xFE" : "\xFE\xFF");
        for (QChar c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) {
            char low = static_cast<char>(c.unicode() & 0xFF), high = static_cast<char>(c.unicode() >> 8);
            out += little ? low : high;
            out += little ? high : low;
        }
        return out;
    };
    // Each file's text in its own form, and what the saved file holds after "Hi " was typed at its start.
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string saved;
    };
    // The typed "Hi " has to come behind the mark, since a mark is one just at the very start. The
    // file without a mark must not gain one, and the two wide files must keep their byte order.
    const Case cases[] = {
        {"plain.txt", text + "\n", "Hi " + text + "\n"},
        {"marked.txt", "\xEF\xBB\xBF" + text + "\n", "\xEF\xBB\xBFHi " + text + "\n"},
        {"wide.txt", utf16(text + "\n", true), utf16("Hi " + text + "\n", true)},
        {"wide-big.txt", utf16(text + "\n", false), utf16("Hi " + text + "\n", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const fs::path path = root_ / std::string(c.name);
        vorn_test_support::write_file(path, c.bytes);
        const auto id = open_tab(path);
        type(id, "Hi ");
        save::save_tab(*host_, id, CloseScope::None);
        ASSERT_TRUE(save_done(id));
        // Compares the whole content, so the encoding, the mark and the final line break are
        // checked together.
        EXPECT_EQ(vorn_test_support::read_file(path), c.saved);
        // Closes this tab before the next file is opened, so the cases do not share an open
        // document.
        close::close_tab_now(*host_, id);
    }
}

}  // namespace
