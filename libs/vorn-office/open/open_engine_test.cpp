// The open flow on the real worker: a .docx opens into a tab whose typing turns its label dirty, a work copy
// becomes an untitled tab, and a file that does not open leaves no tab and nothing loaded in the engine.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "vorn-ipc/file_url.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/open/lock_file.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_office::open;
using namespace vorn_lok::client;

namespace {

using vorn_office::testing::kEngineDeadline;

using vorn_office::testing::flat_text;
using vorn_qt::testing::logged;

class OpenOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void TearDown() override {
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    bool settled() {
        return wait_until([&] { return host_->office().pending_opens.empty(); }, kEngineDeadline);
    }
};

TEST_F(OpenOnEngine, ADocxOpensCleanAndTypingTurnsItsLabelDirty) {
    const fs::path path = make_document("report.docx", "Quarterly figures");
    open_path(*host_, path, "");
    ASSERT_EQ(host_->office().pending_opens.size(), 1u);
    EXPECT_EQ(host_->office().pending_opens.front().display_name, "report.docx");
    ASSERT_TRUE(settled());
    auto& state = host_->office();
    ASSERT_EQ(state.tabs.size(), 1u);
    DocumentTab& tab = state.tabs.front();
    EXPECT_EQ(state.active_tab, tab.id);
    EXPECT_EQ(tab.display_name, "report.docx");
    EXPECT_EQ(tab.open_mode, OpenMode::Plain);
    EXPECT_EQ(tab.work_folder, root_ / "work" / "doc-0");
    EXPECT_TRUE(fs::is_directory(tab.work_folder));
    EXPECT_EQ(tab_state_label(tab), "office.state.saved");
    EXPECT_FALSE(logged("vorn-doc: opened report.docx as tab 0, risk None").empty());

    tab.view->type_text("Hello ");
    ASSERT_TRUE(wait_until([&] { return tab.session.status() == vorn_files::session::SessionStatus::Dirty; },
                           kEngineDeadline));
    EXPECT_EQ(tab_state_label(tab), "office.state.dirty");
    EXPECT_GE(tab.session.revision(), 1u);

    // The same path again only brings its tab forward.
    state.active_tab.reset();
    open_path(*host_, path, "");
    EXPECT_TRUE(state.pending_opens.empty());
    EXPECT_EQ(state.tabs.size(), 1u);
    EXPECT_EQ(state.active_tab, tab.id);
}

// The engine's own program has the file open (a real soffice with a profile of its own): the open says who
// has it, the tab is read-only and still takes typing for a Save As, and the toast's action opens a copy.
TEST_F(OpenOnEngine, AFileAnotherProgramHasOpenOpensReadOnlyAndSaysWhoHasIt) {
    const fs::path path = make_document("shared.odt", "Shared text");
    const std::string profile = "-env:UserInstallation=" + vorn_ipc::file_url(root_ / "soffice-profile");
    const pid_t soffice = ::fork();
    ASSERT_GE(soffice, 0);
    if (soffice == 0) {
        ::setpgid(0, 0);
        ::execlp("soffice", "soffice", profile.c_str(), "--headless", "--norestore", "--nologo", path.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct Stop {
        pid_t group;
        ~Stop() {
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        }
    } stop{soffice};
    // soffice makes its lock file before it writes the holder's line into it.
    std::optional<open::LockHolder> holder;
    ASSERT_TRUE(wait_until([&] { return (holder = open::read_lock(path)).has_value(); }, kEngineDeadline));

    open_path(*host_, path, "");
    ASSERT_TRUE(settled());
    ASSERT_EQ(host_->office().tabs.size(), 1u);
    DocumentTab& tab = host_->office().tabs.front();
    ASSERT_TRUE(tab.held_by);
    EXPECT_NE(tab.held_by->find(holder->user + " on " + holder->host), std::string::npos) << *tab.held_by;
    EXPECT_EQ(tab.session.status(), vorn_files::session::SessionStatus::ReadOnly);
    const auto toasts = host_->toasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(
        toasts.back().message.toStdString(),
        "shared.odt is already open in another program, by " + *tab.held_by +
            ". It opened read-only so that neither of you overwrites the other; open a copy to edit it as "
            "a new document.");
    tab.view->type_text("Mine ");
    ASSERT_TRUE(wait_until([&] { return tab.engine_modified; }, kEngineDeadline));
    // The other program's lock is its own: still there, unchanged.
    EXPECT_EQ(open::read_lock(path), holder);

    ASSERT_TRUE(toasts.back().action);
    toasts.back().action->handler();
    ASSERT_TRUE(settled());
    ASSERT_EQ(host_->office().tabs.size(), 2u);
    EXPECT_EQ(host_->office().tabs.back().display_name, "Untitled 1");
    EXPECT_FALSE(host_->office().tabs.back().held_by);
}

// A lock that this app's own engine left (its worker was killed with the file open) goes at the next open.
TEST_F(OpenOnEngine, ALockOurEngineLeftBehindIsRemovedAndTheFileOpensForEditing) {
    const fs::path path = make_document("stale.odt", "Stale");
    auto profile = lok::engine_profile_folder(vorn::AppKind::Doc);
    ASSERT_TRUE(profile) << profile.error().message;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    vorn_test_support::write_file(
        open::lock_file_path(path),
        std::string("Ada,ada,") + host + ",17.12.2026 09:00," + vorn_ipc::file_url(*profile) + ";");
    open_path(*host_, path, "");
    ASSERT_TRUE(settled());
    ASSERT_EQ(host_->office().tabs.size(), 1u);
    EXPECT_FALSE(host_->office().tabs.front().held_by);
    EXPECT_NE(host_->office().tabs.front().session.status(), vorn_files::session::SessionStatus::ReadOnly);
    EXPECT_FALSE(logged("vorn-doc: the engine's lock of " + path.string() + " is gone").empty());
}

TEST_F(OpenOnEngine, WorkCopiesBecomeNumberedUntitledTabs) {
    const fs::path source = make_document("letter.odt", "Dear reader");
    open_copy_of(*host_, source);
    ASSERT_TRUE(settled());
    open_copy_of(*host_, source);
    ASSERT_TRUE(settled());
    auto& tabs = host_->office().tabs;
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].display_name, "Untitled 1");
    EXPECT_EQ(tabs[1].display_name, "Untitled 2");
    EXPECT_EQ(tabs[1].work_folder, root_ / "work" / "doc-1");
    EXPECT_FALSE(tabs[1].session.path().has_value());
    EXPECT_FALSE(tabs[1].registry_id.has_value());
}

TEST_F(OpenOnEngine, ALaunchOpensItsFilesInOrderOrElseABlankDocument) {
    launch_open(*host_, {});
    EXPECT_EQ(host_->templates, (std::vector<int>{0}));
    EXPECT_TRUE(host_->office().pending_opens.empty());

    const fs::path first = make_document("first.odt", "One");
    const fs::path second = make_document("second.docx", "Two");
    launch_open(*host_, {first, second});
    auto& pending = host_->office().pending_opens;
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].display_name, "first.odt");
    EXPECT_EQ(pending[1].display_name, "second.docx");
    // Each open comes forward as it starts; the last keeps the front while the first one opens.
    const std::uint64_t last = pending[1].tab_id;
    EXPECT_EQ(host_->office().active_tab, last);
    auto& tabs = host_->office().tabs;
    ASSERT_TRUE(wait_until([&] { return !tabs.empty(); }, kEngineDeadline));
    EXPECT_EQ(host_->office().active_tab, last);
    ASSERT_TRUE(settled());
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].display_name, "first.odt");
    EXPECT_EQ(tabs[1].display_name, "second.docx");
    EXPECT_EQ(host_->office().active_tab, tabs[1].id);
    EXPECT_EQ(host_->templates.size(), 1u);
}

TEST_F(OpenOnEngine, ALockedDocumentAsksForItsPasswordUntilTheRightOneOpensIt) {
    const fs::path path = root_ / "secret.odt";
    fs::copy_file(fs::path(VORN_TESTDATA) / "secret.odt", path);
    auto& state = host_->office();
    auto prompt = [&]() { return std::get_if<dialogs::Password>(&state.dialog); };

    open_path(*host_, path, "");
    ASSERT_TRUE(settled());
    ASSERT_NE(prompt(), nullptr);
    EXPECT_FALSE(prompt()->password_failed);
    EXPECT_FALSE(prompt()->work_copy);
    EXPECT_TRUE(host_->toasts().empty());

    dialogs::next_dialog(*host_);
    dialogs::answer_password(*host_, password_openers(), path, false, "wrong");
    ASSERT_TRUE(settled());
    ASSERT_NE(prompt(), nullptr);
    EXPECT_TRUE(prompt()->password_failed);
    EXPECT_TRUE(state.tabs.empty());

    dialogs::next_dialog(*host_);
    dialogs::answer_password(*host_, password_openers(), path, false, "secret");
    ASSERT_TRUE(settled());
    EXPECT_EQ(prompt(), nullptr);
    ASSERT_EQ(state.tabs.size(), 1u);
    EXPECT_EQ(state.tabs.front().display_name, "secret.odt");
    EXPECT_TRUE(host_->toasts().empty());
}

TEST_F(OpenOnEngine, AFileThatDoesNotOpenLeavesNoTabAndNothingLoaded) {
    // The engine refuses a damaged package; it loads the text file, which the macro scan then refuses; the
    // missing file and the folder never reach the engine. The person reads the cause, the log the detail.
    const fs::path broken = root_ / "broken.docx";
    vorn_test_support::write_file(broken, std::string("PK\x03\x04", 4) + "not a real package");
    const fs::path notes = root_ / "notes.txt";
    vorn_test_support::write_file(notes, "<b>an unclosed tag");
    const fs::path folder = root_ / "folder.docx";
    fs::create_directories(folder);
    struct Case {
        fs::path path;
        std::string_view cause;
    };
    const Case cases[] = {
        {broken, "office.error.why.broken"},
        {notes, "office.error.why.broken"},
        {root_ / "missing.docx", "office.error.why.missing"},
        {folder, "office.error.why.folder"},
    };
    for (const Case& c : cases) {
        // The window shows an open while it runs (a file that cannot be read fails before it starts), and
        // then again what it showed before.
        host_->office().active_tab = 42;
        open_path(*host_, c.path, "");
        if (!host_->office().pending_opens.empty()) {
            EXPECT_EQ(host_->office().active_tab, host_->office().pending_opens.back().tab_id) << c.path;
        }
        ASSERT_TRUE(settled()) << c.path;
        EXPECT_EQ(host_->office().active_tab, 42u) << c.path;
        EXPECT_TRUE(host_->office().tabs.empty()) << c.path;
        ASSERT_FALSE(host_->toasts().empty()) << c.path;
        EXPECT_EQ(host_->toasts().back().message.toStdString(),
                  c.path.string() + " did not open: " + office_text(c.cause).toStdString());
    }
    ASSERT_EQ(host_->toasts().size(), 4u);
    // The engine's own words are in the log only.
    EXPECT_FALSE(logged("vorn-doc: " + broken.string() +
                        " did not open: loadComponentFromURL returned an empty reference")
                     .empty());
    // The loaded text file is closed again in the engine.
    EXPECT_TRUE(wait_until([] { return !logged("vorn-doc: the failed open's document is closed").empty(); },
                           kEngineDeadline));
    // The registry let go of the failed file: a second try opens again rather than looking for a tab.
    open_path(*host_, notes, "");
    EXPECT_EQ(host_->office().pending_opens.size(), 1u);
    ASSERT_TRUE(settled());
}

}  // namespace
