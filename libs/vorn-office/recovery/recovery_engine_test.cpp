// Recovery on the real worker: a tab gets a point once per change of its document, a failing point is
// toasted once, a closed tab's points go, and after a host is killed the next start brings its tab back
// from the point with what was typed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>

#include <filesystem>
#include <optional>
#include <string>

#include "vorn-ipc/file_url.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/index.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_office::recover;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

using vorn_office::testing::kEngineDeadline;

// How a child that should still run has ended, for the failure message.
std::string how_it_ended(const QProcess& child) {
    if (child.state() != QProcess::NotRunning) return "it still runs";
    // On a crash QProcess keeps the signal number as the exit code.
    if (child.exitStatus() == QProcess::CrashExit)
        return fmt::format("it ended by signal {}", child.exitCode());
    return fmt::format("it exited with status {}", child.exitCode());
}

class RecoveryOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        auto store = open_recovery_store_at(app(), ::getpid());
        ASSERT_TRUE(store) << store.error().message;
        host_->office().recovery = std::move(*store);
    }
    void TearDown() override {
        save::set_save_panel({});
        while (!host_->office().tabs.empty()) close::close_tab_now(*host_, host_->office().tabs.front().id);
        host_.reset();
        OfficeOnEngine::TearDown();
    }
    fs::path app() const { return root_ / "vorn-doc"; }
    RecoveryStore& store() { return *host_->office().recovery; }
    DocumentTab* tab(std::uint64_t id) { return find_tab(host_->office(), id); }
    bool idle(std::uint64_t id) {
        return tab(id) && tab(id)->view->inputs_applied == tab(id)->view->inputs_queued;
    }

    // A blank work copy opened as an untitled tab; its id.
    std::uint64_t open_blank() {
        auto& state = host_->office();
        const std::uint64_t id = state.tab_counter++;
        auto folder = open::scratch_path(state.work_folder, id);
        EXPECT_TRUE(folder);
        vorn_test_support::write_file(*folder / "blank.fodt", vorn_office::testing::flat_text(""));
        open::start_open(*host_, id, open::CopyRequest{*folder / "blank.fodt"});
        EXPECT_TRUE(wait_until([&] { return idle(id); }, kEngineDeadline));
        return id;
    }
    void type(std::uint64_t id, std::string_view text) {
        tab(id)->view->type_text(text);
        ASSERT_TRUE(wait_until([&] { return idle(id) && !close::looks_saved(*tab(id)); }, kEngineDeadline));
    }
    // One tick, and the wait for its point jobs.
    void tick() {
        recover_due_tabs(*host_);
        ASSERT_TRUE(wait_until(
            [&] {
                for (auto& [id, slot] : store().open_tabs)
                    if (slot.busy) return false;
                return !store().index_write_running;
            },
            kEngineDeadline));
    }
    std::size_t points_of(const std::string& slot) {
        fs::path points = recovery_dir(store(), slot) / "points";
        if (!fs::exists(points)) return 0;
        return std::distance(fs::directory_iterator(points), fs::directory_iterator());
    }
    // The document's text as the engine writes it out.
    std::string tab_text(std::uint64_t id) {
        const fs::path out = root_ / "text.txt";
        auto written = lock_->with([&](auto& client) {
            return tab(id)->view->handle().save_as(*client, vorn_ipc::file_url(out), "txt");
        });
        EXPECT_TRUE(written) << written.error().message;
        return vorn_test_support::read_file(out);
    }
    // A host in a process of its own opens a blank copy (or `file`), types `text`, writes a point and is
    // killed; the slot of its tab, or nothing when it got no point.
    std::string killed_after_a_point(const std::string& text, const std::optional<fs::path>& file = {}) {
        const fs::path child_work = root_ / "child-work";
        fs::create_directories(child_work);
        QStringList args{QString::fromStdString(app().string()), QString::fromStdString(child_work.string()),
                         QString::fromStdString((root_ / "child-profile").string()),
                         QString::fromStdString(text)};
        if (file) args << QString::fromStdString(file->string());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(VORN_CRASH_CHILD, args);
        EXPECT_TRUE(child.waitForStarted());
        EXPECT_TRUE(wait_until([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                               std::chrono::seconds(120)));
        const std::string line = child.readLine().trimmed().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        EXPECT_TRUE(child.waitForFinished());
        if (!line.starts_with("point ")) {
            ADD_FAILURE() << "the child printed \"" << line << "\"; " << how_it_ended(child);
            return {};
        }
        return line.substr(6);
    }
    static std::size_t logged_count(std::string_view message) {
        std::size_t n = 0;
        for (const auto& r : capture_log::records()) n += r.message == message;
        return n;
    }
};

TEST_F(RecoveryOnEngine, ATabGetsAPointOnlyAfterAnEditAndOncePerRevision) {
    const std::uint64_t id = open_blank();
    ASSERT_EQ(store().open_tabs.count(id), 1u);
    const Kept& entry = store().open_tabs.at(id).entry;
    EXPECT_EQ(entry, (Kept{fmt::format("{}-{}", ::getpid(), id), "Untitled 1", "docx", false, false}));
    const std::string slot = entry.slot;
    EXPECT_TRUE(due_tabs(host_->office()).empty());
    tick();
    EXPECT_EQ(points_of(slot), 0u);

    type(id, "First words");
    // A running save holds the point back.
    tab(id)->saving = true;
    EXPECT_TRUE(due_tabs(host_->office()).empty());
    tab(id)->saving = false;
    auto due = due_tabs(host_->office());
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], std::pair(id, tab(id)->view->revision));
    tick();
    EXPECT_EQ(store().open_tabs.at(id).last_point_revision, tab(id)->view->revision);
    EXPECT_EQ(points_of(slot), 1u);
    EXPECT_TRUE(store().last_point_time);
    EXPECT_FALSE(fs::exists(tab(id)->work_folder / "recovery.docx"));
    tick();
    EXPECT_EQ(points_of(slot), 1u);

    type(id, " and more");
    tick();
    EXPECT_EQ(points_of(slot), 2u);
    // The index names the open tab's slot.
    EXPECT_NE(vorn_test_support::read_file(recovery_dir(store(), "index.json")).find(slot),
              std::string::npos);

    // A closed tab's points go with it, and the index forgets it.
    close::close_tab_now(*host_, id);
    EXPECT_FALSE(fs::exists(recovery_dir(store(), slot)));
    ASSERT_TRUE(wait_until([&] { return !store().index_write_running; }, kEngineDeadline));
    EXPECT_EQ(vorn_test_support::read_file(recovery_dir(store(), "index.json")), "[]");
}

TEST_F(RecoveryOnEngine, AFailingPointIsLoggedEveryTickButToastedOncePerText) {
    const std::uint64_t id = open_blank();
    const std::string slot = store().open_tabs.at(id).entry.slot;
    // A file where the slot's folder belongs.
    fs::create_directories(recovery_dir(store(), ""));
    vorn_test_support::write_file(recovery_dir(store(), slot), "in the way");
    type(id, "Words");
    tick();
    tick();
    EXPECT_EQ(logged_count(fmt::format("recovery: tab {} point failed (Other)", id)), 2u);
    auto toasts = host_->toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].message.startsWith("A recovery copy was not saved: "))
        << toasts[0].message.toStdString();
    EXPECT_FALSE(store().open_tabs.at(id).last_point_revision);

    // Once the way is clear the point is written and the failure forgotten.
    fs::remove(recovery_dir(store(), slot));
    tick();
    EXPECT_EQ(points_of(slot), 1u);
    EXPECT_FALSE(store().open_tabs.at(id).last_failure);
}

TEST_F(RecoveryOnEngine, AfterSaveAsACrashBringsTheTextBackUnderTheNewName) {
    const fs::path path = make_document("ch1.docx", "Chapter");
    const std::uint64_t id = host_->office().tab_counter;
    open::open_path(*host_, path, "");
    ASSERT_TRUE(wait_until([&] { return idle(id); }, kEngineDeadline));
    type(id, "Before ");
    tick();
    const fs::path copy = root_ / "ch1-copy.docx";
    save::set_save_panel([&](OfficeHost&, const fs::path&, const std::string&, auto reply) { reply(copy); });
    save::ask_save_location(*host_, id, CloseScope::None);
    ASSERT_TRUE(wait_until([&] { return fs::exists(copy) && !tab(id)->saving; }, kEngineDeadline));
    save::set_save_panel({});
    EXPECT_EQ(store().open_tabs.at(id).entry.name, "ch1-copy.docx");
    type(id, "After ");
    tick();
    ASSERT_TRUE(wait_until([&] { return !store().index_write_running; }, kEngineDeadline));
    EXPECT_NE(vorn_test_support::read_file(recovery_dir(store(), "index.json")).find("\"ch1-copy.docx\""),
              std::string::npos);

    // The crash: the session lock names a process that is gone.
    host_->office().recovery.reset();
    vorn_test_support::write_file(app() / "session.lock", "open 4294967295");
    capture_log::clear();
    auto next = open_recovery_store_at(app(), ::getpid());
    ASSERT_TRUE(next) << next.error().message;
    ASSERT_EQ(next->last_run.size(), 1u);
    EXPECT_EQ(next->last_run[0].name, "ch1-copy.docx");
    host_->office().recovery = std::move(*next);
    recover_due_tabs(*host_);
    ASSERT_TRUE(wait_until([&] { return !host_->toasts().empty(); }, kEngineDeadline));
    const std::string toast = host_->toasts().back().message.toStdString();
    EXPECT_TRUE(toast.starts_with("ch1-copy.docx: unsaved content from ")) << toast;
}

TEST_F(RecoveryOnEngine, AfterTheHostIsKilledTheNextStartBringsItsTabBackFromThePoint) {
    const std::string slot = killed_after_a_point("Typed before the crash");
    ASSERT_FALSE(slot.empty());

    // The next start of the app: this test's host plays it.
    host_->office().recovery.reset();
    capture_log::clear();
    auto store = open_recovery_store_at(app(), ::getpid());
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_EQ(logged_count("recovery: the last run ended Crashed"), 1u);
    ASSERT_EQ(store->last_run.size(), 1u);
    EXPECT_EQ(store->last_run[0], (Kept{slot, "Untitled 1", "docx", false, false}));
    host_->office().recovery = std::move(*store);

    recover_due_tabs(*host_);
    ASSERT_TRUE(wait_until([&] { return !host_->office().tabs.empty() && idle(host_->office().tabs[0].id); },
                           kEngineDeadline));
    DocumentTab& back = host_->office().tabs[0];
    EXPECT_EQ(back.display_name, "Untitled 1");
    EXPECT_EQ(tab_state_label(back), "office.state.dirty");
    EXPECT_EQ(back.work_folder, root_ / "work" / fmt::format("doc-{}", back.id));
    EXPECT_EQ(logged_count("recovery: reopening a docx"), 1u);
    auto toasts = host_->toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].message.startsWith("Untitled 1: unsaved content from "))
        << toasts[0].message.toStdString();
    EXPECT_TRUE(toasts[0].message.endsWith(" is back; the cursor and undo history are not"));
    EXPECT_NE(tab_text(back.id).find("Typed before the crash"), std::string::npos);
    // The tab goes on in the crashed copy's slot; nothing is waiting to be claimed.
    EXPECT_EQ(this->store().open_tabs.at(back.id).entry.slot, slot);
    EXPECT_TRUE(this->store().reopen_records.empty());
    EXPECT_TRUE(this->store().carried.empty());
    EXPECT_TRUE(this->store().last_run.empty());
}

// A file's tab that the kill left with unsaved typing comes back at the next start as the tab of that file,
// not as an untitled copy beside a blank document: Save writes the file.
TEST_F(RecoveryOnEngine, AfterTheHostIsKilledTheNextStartBringsAFileBackAsItsOwnTab) {
    const fs::path file = make_document("k.docx", "Original body");
    const auto stamp = vorn_files::session::disk_stamp(file);
    ASSERT_TRUE(stamp) << stamp.error().message;
    const std::string slot = killed_after_a_point("Typed before the crash ", file);
    ASSERT_FALSE(slot.empty());

    host_->office().recovery.reset();
    auto next = open_recovery_store_at(app(), ::getpid());
    ASSERT_TRUE(next) << next.error().message;
    ASSERT_EQ(next->last_run.size(), 1u);
    EXPECT_EQ(next->last_run[0].name, "k.docx");
    EXPECT_EQ(next->last_run[0].file, (KeptFile{file, *stamp}));
    host_->office().recovery = std::move(*next);
    // The start without files: its blank document waits for what comes back.
    open::launch_open(*host_, {});
    EXPECT_TRUE(host_->templates.empty());

    recover_due_tabs(*host_);
    ASSERT_TRUE(wait_until([&] { return !host_->office().tabs.empty() && idle(host_->office().tabs[0].id); },
                           kEngineDeadline));
    ASSERT_EQ(host_->office().tabs.size(), 1u);
    const std::uint64_t id = host_->office().tabs[0].id;
    EXPECT_EQ(tab(id)->display_name, "k.docx");
    EXPECT_EQ(tab(id)->session.path(), file);
    EXPECT_TRUE(tab(id)->registry_id);
    EXPECT_EQ(tab_state_label(*tab(id)), "office.state.dirty");
    EXPECT_TRUE(host_->templates.empty());
    EXPECT_EQ(store().open_tabs.at(id).entry.slot, slot);

    save::save_tab(*host_, id, CloseScope::None);
    ASSERT_TRUE(wait_until(
        [&] {
            return tab(id) && !tab(id)->saving &&
                   tab(id)->session.status() == vorn_files::session::SessionStatus::Saved;
        },
        kEngineDeadline));
    const std::string text = text_of(file);
    EXPECT_NE(text.find("Typed before the crash Original body"), std::string::npos) << text;
}

// Started again with the same file, the file opens as asked; its crashed copy then comes back untitled, so
// that two tabs never save over each other into one file.
TEST_F(RecoveryOnEngine, ACrashedCopyOfAFileThatIsOpenAgainComesBackUntitled) {
    const fs::path file = make_document("k.docx", "Original body");
    ASSERT_FALSE(killed_after_a_point("Typed before the crash ", file).empty());
    host_->office().recovery.reset();
    auto next = open_recovery_store_at(app(), ::getpid());
    ASSERT_TRUE(next) << next.error().message;
    host_->office().recovery = std::move(*next);
    open::launch_open(*host_, {file});
    ASSERT_TRUE(wait_until([&] { return idle(0); }, kEngineDeadline));

    recover_due_tabs(*host_);
    ASSERT_TRUE(wait_until([&] { return host_->office().tabs.size() == 2 && idle(1); }, kEngineDeadline));
    EXPECT_EQ(tab(0)->display_name, "k.docx");
    EXPECT_EQ(tab(1)->display_name, "Untitled 1");
    EXPECT_FALSE(tab(1)->session.path());
    EXPECT_FALSE(tab(1)->registry_id);
    EXPECT_NE(tab_text(1).find("Typed before the crash Original body"), std::string::npos);
    EXPECT_EQ(logged_count("vorn-doc: " + file.string() +
                           " is open in another tab; its recovered copy opens untitled"),
              1u);
}

}  // namespace
