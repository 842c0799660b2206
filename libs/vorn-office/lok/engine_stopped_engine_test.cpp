// Engine loss on real processes: each test starts its own worker and kills it with SIGKILL. The banner
// names the exit status, "Reopen documents" starts a new worker, saved tabs come back from their files and
// unsaved ones from their newest recovery point, and typing reaches the new engine.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/view/lane.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lok/author.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/lok/engine_stopped.hpp"
#include "vorn-office/lok/stopped_banner.hpp"
#include "vorn-office/open/lock_file.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/quit/quit_step.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/tests/app_data.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_office;
using vorn_lok::client::EngineClient;
using vorn_office::testing::flat_text;
using vorn_qt::testing::logged;
using Clock = std::chrono::steady_clock;
using vorn_office::testing::kEngineDeadline;

class RestartOnEngine : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        vorn_office::testing::use_app_data(data_.path());
        vorn_ui::settings::store().current_mut().shared.author = "Ada Lovelace";
        vorn_platform::logging::capture_log::capture("info");
        app_folder_ = data_.path() / "VornOffice" / "vorn-doc";
        auto started = lok::start_engine(vorn::AppKind::Doc, [](const std::string& m) { FAIL() << m; });
        ASSERT_TRUE(started) << started.error().message;
        engine_ = std::move(*started);
        ASSERT_TRUE(wait_until([&] { return client_author().has_value(); }, kEngineDeadline));
        host_ = std::make_unique<vorn_office::testing::OfficeTestHost>(engine_->worker, engine_->work_folder);
        host_->bind();
        auto store = recover::open_recovery_store_at(app_folder_, ::getpid());
        ASSERT_TRUE(store) << store.error().message;
        host_->office().recovery = std::move(*store);
    }
    void TearDown() override {
        // A failure shows the flows' log, which says where the restart stopped.
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        // A worker a failed test left stopped would hold the teardown until the time-out.
        if (HasFailure() && stopped_worker_ > 0) ::kill(stopped_worker_, SIGKILL);
        host_.reset();
        engine_.reset();
        KitTest::TearDown();
    }

    std::optional<std::string> client_author() {
        return engine_->worker->with([](std::unique_ptr<EngineClient>& c) { return c->author(); });
    }
    void kill_worker() {
        pid_t pid = engine_->worker->with([](std::unique_ptr<EngineClient>& c) { return c->worker_pid(); });
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }

    fs::path write_document(const std::string& name, std::string_view text) {
        const fs::path path = data_.path() / name;
        vorn_test_support::write_file(path, flat_text(text));
        return path;
    }
    // A document in the format of its extension, written by the engine from one paragraph.
    fs::path converted(const std::string& name, std::string_view text) {
        const fs::path flat = write_document(name + ".fodt", text);
        const fs::path path = data_.path() / name;
        auto written = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) -> vorn::Status {
            auto handle = c->open(vorn_ipc::file_url(flat));
            if (!handle) return vorn::fail(handle.error());
            auto saved = handle->save_as(*c, vorn_ipc::file_url(path), path.extension().string().substr(1));
            (void)handle->close(*c);
            return saved;
        });
        EXPECT_TRUE(written) << written.error().message;
        return path;
    }
    // A file's text as the engine reads it.
    std::string text_of_file(const fs::path& path) {
        const fs::path text = data_.path() / (path.filename().string() + ".txt");
        auto written = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) -> vorn::Status {
            auto handle = c->open(vorn_ipc::file_url(path));
            if (!handle) return vorn::fail(handle.error());
            auto saved = handle->save_as(*c, vorn_ipc::file_url(text), "txt");
            (void)handle->close(*c);
            return saved;
        });
        EXPECT_TRUE(written) << written.error().message;
        return vorn_test_support::read_file(text);
    }
    // After "Reopen documents": the one tab that came back in place of `gone`.
    DocumentTab* back_in_place_of(std::uint64_t gone) {
        DocumentTab* back = nullptr;
        EXPECT_TRUE(wait_until(
            [&] {
                const auto& state = host_->office();
                back = !state.engine_stopped && state.pending_opens.empty() && state.tabs.size() == 1 &&
                               state.tabs.front().id != gone
                           ? &host_->office().tabs.front()
                           : nullptr;
                return back != nullptr;
            },
            kEngineDeadline));
        return back;
    }
    DocumentTab* tab_named(std::string_view name) {
        for (auto& tab : host_->office().tabs)
            if (tab.display_name == name) return &tab;
        return nullptr;
    }
    bool opens_settled() {
        return wait_until([&] { return host_->office().pending_opens.empty(); }, kEngineDeadline);
    }
    // Opens a document and stops the worker as soon as the load holds the engine, so the load is the request
    // it does not answer: stopped before the open, it could hang in a pane's read that took the worker
    // first, and the load would never start. The many paragraphs keep the load going past the stop.
    std::shared_ptr<LoadWatch> open_and_stop_worker_in_load(const std::string& name) {
        std::string body = "Held";
        for (int i = 0; i < 3000; ++i) body += "</text:p><text:p>A paragraph that keeps the load going.";
        open::open_path(*host_, write_document(name, body), "");
        EXPECT_EQ(host_->office().pending_opens.size(), 1u);
        if (host_->office().pending_opens.empty()) return nullptr;
        auto load = host_->office().pending_opens.front().load;
        // Not wait_until: the window's events would start more reads before the stop.
        const auto deadline = Clock::now() + kEngineDeadline;
        while (load->worker == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_NE(load->worker, 0) << "the load never took the engine";
        if (load->worker == 0) return nullptr;
        stopped_worker_ = load->worker;
        EXPECT_EQ(::kill(stopped_worker_, SIGSTOP), 0);
        return load;
    }
    DocumentTab* open_file(const fs::path& path) {
        open::open_path(*host_, path, "");
        EXPECT_TRUE(opens_settled());
        return tab_named(open::path_display_name(path));
    }
    static bool typed(const DocumentTab& tab) {
        return tab.view->inputs_applied >= tab.view->last_editing_input && tab.view->edits_applied > 0;
    }
    // Types and waits until the engine applied the edit and said the document is modified, and the views
    // ask nothing more of the engine (the engine answers a key once it has handled the keys before it, so
    // the tiles and reads that follow typing may still be on their way).
    void type_into(std::uint64_t tab_id, std::string_view text) {
        find_tab(host_->office(), tab_id)->view->type_text(text);
        ASSERT_TRUE(wait_until(
            [&] {
                auto* tab = find_tab(host_->office(), tab_id);
                return tab && typed(*tab) && tab->engine_modified &&
                       vorn_lok::view::LaneActivity::global().wait_quiet(std::chrono::milliseconds(0));
            },
            kEngineDeadline));
    }
    // A recovery tick, then the tab's point written.
    void take_point(std::uint64_t tab_id) {
        recover::recover_due_tabs(*host_);
        ASSERT_TRUE(wait_until(
            [&] {
                auto& table = host_->office().recovery->open_tabs;
                auto slot = table.find(tab_id);
                return slot != table.end() && !slot->second.busy && slot->second.last_point_revision;
            },
            kEngineDeadline));
    }
    // The views' failure runs the check, and may run it before the killed process can be reaped; the window's
    // recovery tick runs it again, as here.
    bool stopped() {
        for (auto end = Clock::now() + kEngineDeadline; Clock::now() < end; lok::check_engine_stopped(*host_))
            if (wait_until([&] { return host_->office().engine_stopped.has_value(); },
                           std::chrono::milliseconds(200)))
                return true;
        return false;
    }
    // Presses the banner's button, as a user does.
    void press_reopen() {
        std::unique_ptr<QWidget> parent(new QWidget);
        auto* banner = lok::stopped_banner(*host_, parent.get());
        ASSERT_NE(banner, nullptr);
        auto* button = banner->findChild<QWidget*>("action");
        ASSERT_NE(button, nullptr);
        vorn_qt::testing::click(button);
    }
    bool restart_ended() {
        return wait_until(
            [&] {
                const OfficeState& state = host_->office();
                return !state.restart_asked || !state.engine_stopped;
            },
            kEngineDeadline);
    }
    bool toasted(const QString& text) {
        for (const auto& toast : host_->toasts())
            if (toast.message == text) return true;
        return false;
    }

    vorn_test_support::TempDir data_{"vorn-office-restart"};
    fs::path app_folder_;
    pid_t stopped_worker_ = 0;
    std::optional<lok::StartedEngine> engine_;
    std::unique_ptr<vorn_office::testing::OfficeTestHost> host_;
};

TEST_F(RestartOnEngine, AKilledWorkerShowsTheBannerAndReopenBringsTabsBackFromTheirFilesOrTheirPoints) {
    const auto saved = open_file(write_document("saved.fodt", "Saved body"))->id;
    const auto edited = open_file(write_document("edited.fodt", "Edited body"))->id;
    open::open_copy_of(*host_, write_document("blank.fodt", "Blank"));
    ASSERT_TRUE(opens_settled());
    ASSERT_NE(tab_named("Untitled 1"), nullptr);
    type_into(edited, "Typed before the kill ");

    // While the worker runs a check records nothing; the engine pool answers in order, so a later job's
    // return means the check's answer has come back.
    lok::check_engine_stopped(*host_);
    bool drained = false;
    spawn_engine_job(
        *host_, [](EngineClient&) { return 0; }, [&](OfficeHost&, int) { drained = true; });
    ASSERT_TRUE(wait_until([&] { return drained; }, kEngineDeadline));
    EXPECT_FALSE(host_->office().engine_stopped);
    EXPECT_EQ(lok::stopped_banner(*host_, nullptr), nullptr);

    take_point(edited);
    const auto last_point = *host_->office().recovery->last_point_time;

    kill_worker();
    ASSERT_TRUE(stopped());
    EXPECT_EQ(*host_->office().engine_stopped, "signal: 9 (SIGKILL)");
    EXPECT_FALSE(logged("vorn-doc: the engine ended (signal: 9 (SIGKILL))", "vorn_office::stopped").empty());
    EXPECT_EQ(lok::stopped_text(host_->office()).toStdString(),
              "The document engine stopped (signal: 9 (SIGKILL)). Last recovery point: " +
                  recover::time_text(last_point) + ".");

    press_reopen();
    EXPECT_TRUE(host_->office().restart_asked);
    std::unique_ptr<QWidget> parent(new QWidget);
    auto* asked = lok::stopped_banner(*host_, parent.get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->findChild<QWidget*>("action"), nullptr);

    ASSERT_TRUE(wait_until(
        [&] {
            return !host_->office().engine_stopped && host_->office().tabs.size() == 2 &&
                   host_->office().pending_opens.empty();
        },
        kEngineDeadline));
    EXPECT_EQ(lok::stopped_banner(*host_, nullptr), nullptr);
    // The saved tab opens again from its file, the edited one from its point, still the tab of its file;
    // the untitled saved copy is gone, and nothing counts as lost.
    DocumentTab* from_file = tab_named("saved.fodt");
    DocumentTab* from_point = tab_named("edited.fodt");
    ASSERT_NE(from_file, nullptr);
    ASSERT_NE(from_point, nullptr);
    EXPECT_NE(from_file->id, saved);
    EXPECT_NE(from_point->id, edited);
    EXPECT_EQ(from_point->session.path(), data_.path() / "edited.fodt");
    EXPECT_EQ(tab_state_label(*from_point), "office.state.dirty");
    const fs::path copy = from_point->work_folder / "edited.fodt";
    EXPECT_NE(vorn_test_support::read_file(copy).find("Typed before the kill"), std::string::npos);
    EXPECT_FALSE(logged("vorn-doc: the engine is back, 0 tab(s) lost", "vorn_office::recover").empty());

    // Typing works in the new engine, in both tabs.
    type_into(from_file->id, "New words ");
    type_into(from_point->id, "More ");
    EXPECT_EQ(client_author(), "Ada Lovelace");
}

// An edited file's tab comes back from its point as the tab of that file: its name, its place in the
// registry of open files, and Save writing the file, not asking where to put an untitled copy.
TEST_F(RestartOnEngine, AFileBackFromItsPointKeepsItsNameAndSaveWritesTheFile) {
    const fs::path file = converted("k.docx", "Original body");
    const auto id = open_file(file)->id;
    type_into(id, "Typed before the kill ");
    take_point(id);

    kill_worker();
    ASSERT_TRUE(stopped());
    press_reopen();
    DocumentTab* back = back_in_place_of(id);
    ASSERT_NE(back, nullptr);
    const auto back_id = back->id;
    EXPECT_EQ(back->display_name, "k.docx");
    EXPECT_EQ(back->session.path(), file);
    EXPECT_EQ(tab_state_label(*back), "office.state.dirty");
    EXPECT_EQ(host_->office().untitled_counter, 0u);
    // Opening the file again finds its tab.
    open::open_path(*host_, file, "");
    EXPECT_TRUE(host_->office().pending_opens.empty());
    EXPECT_EQ(host_->office().active_tab, back_id);

    // A second kill before the next point: the tab comes back from its restored copy with the typing
    // since, and still as the tab of its file.
    ASSERT_TRUE(
        wait_until([&] { return back->view->inputs_applied == back->view->inputs_queued; }, kEngineDeadline));
    type_into(back_id, "and after ");
    kill_worker();
    ASSERT_TRUE(stopped());
    press_reopen();
    back = back_in_place_of(back_id);
    ASSERT_NE(back, nullptr);
    const auto again_id = back->id;
    ASSERT_TRUE(
        wait_until([&] { return back->view->inputs_applied == back->view->inputs_queued; }, kEngineDeadline));
    EXPECT_EQ(back->display_name, "k.docx");
    EXPECT_EQ(back->session.path(), file);
    EXPECT_EQ(host_->office().untitled_counter, 0u);

    save::save_tab(*host_, again_id, CloseScope::None);
    ASSERT_TRUE(wait_until(
        [&] {
            const DocumentTab* tab = find_tab(host_->office(), again_id);
            return tab && !tab->saving && tab->session.status() == vorn_files::session::SessionStatus::Saved;
        },
        kEngineDeadline));
    EXPECT_FALSE(logged("office: saved " + file.string(), "vorn_office::save").empty());
    const std::string text = text_of_file(file);
    // A copy restored from a point opens with its cursor at the start, where the later typing went.
    EXPECT_NE(text.find("and after Typed before the kill Original body"), std::string::npos) << text;
}

// The point holds the file as it was when the point was written; another program that wrote the file since
// is met by the save-conflict question, and its file is left as it wrote it.
TEST_F(RestartOnEngine, AFileChangedAfterThePointIsNotOverwrittenBySavingItsRecoveredTab) {
    const fs::path file = write_document("k.fodt", "Original");
    const auto id = open_file(file)->id;
    type_into(id, "Mine ");
    take_point(id);
    vorn_test_support::write_file(file, flat_text("Theirs, written later"));

    kill_worker();
    ASSERT_TRUE(stopped());
    press_reopen();
    DocumentTab* back = back_in_place_of(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->display_name, "k.fodt");
    save::save_tab(*host_, back->id, CloseScope::None);
    ASSERT_TRUE(wait_until([&] { return std::holds_alternative<dialogs::Conflict>(host_->office().dialog); },
                           kEngineDeadline));
    EXPECT_EQ(vorn_test_support::read_file(file), flat_text("Theirs, written later"));
}

// Everything typed after the newest point (text, a key that moves the cursor, more text) is typed again
// into the point's copy, at the place it was typed; until then the tab never shows as saved.
TEST_F(RestartOnEngine, InputSentAfterTheNewestPointIsSentAgainToItsCopyAtItsPlace) {
    const auto id = open_file(write_document("typed.fodt", "Body"))->id;
    type_into(id, "Before ");
    take_point(id);
    auto* view = find_tab(host_->office(), id)->view.get();
    view->push_input(vorn_lok::view::input::Key{0, 1029});  // End
    type_into(id, " after");

    kill_worker();
    ASSERT_TRUE(stopped());
    EXPECT_EQ(tab_state_label(*find_tab(host_->office(), id)), "office.state.dirty");
    press_reopen();
    DocumentTab* copy = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            copy = host_->office().tabs.size() == 1 && host_->office().pending_opens.empty()
                       ? &host_->office().tabs.front()
                       : nullptr;
            return copy && copy->id != id && copy->view->inputs_applied == copy->view->inputs_queued &&
                   copy->view->edits_applied >= 2;
        },
        kEngineDeadline));
    EXPECT_EQ(tab_state_label(*copy), "office.state.dirty");
    const fs::path text = data_.path() / "typed.txt";
    auto saved = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) {
        return copy->view->handle().save_as(*c, vorn_ipc::file_url(text), "txt");
    });
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_NE(vorn_test_support::read_file(text).find("Before Body after"), std::string::npos)
        << vorn_test_support::read_file(text);
    EXPECT_FALSE(logged("recovery: tab " + std::to_string(copy->id) + " gets 3 input(s) again, 0 left out",
                        "vorn_office::recover")
                     .empty());
}

// Without any point, a tab with a file opens again from it and an untitled copy from its work copy, each
// with what was typed into it; a tab whose file changed on disk since has no such file and is reported.
TEST_F(RestartOnEngine, TabsWithoutAPointComeBackFromTheFileTheirTypingStartedAt) {
    const auto filed = open_file(write_document("filed.fodt", "Filed"))->id;
    open::open_copy_of(*host_, write_document("draft.fodt", "Draft"));
    ASSERT_TRUE(opens_settled());
    const auto draft = tab_named("Untitled 1")->id;
    const fs::path moved = write_document("moved.fodt", "Moved");
    const auto changed = open_file(moved)->id;
    type_into(filed, "Typed ");
    type_into(draft, "Drafted ");
    type_into(changed, "Lost ");
    vorn_test_support::write_file(moved, flat_text("Changed by another program"));

    kill_worker();
    ASSERT_TRUE(stopped());
    press_reopen();
    ASSERT_TRUE(wait_until(
        [&] {
            const auto& tabs = host_->office().tabs;
            return tabs.size() == 2 && host_->office().pending_opens.empty() &&
                   std::ranges::all_of(tabs, [](const DocumentTab& t) {
                       return t.view->edits_applied >= 2 && t.view->inputs_applied == t.view->inputs_queued;
                   });
        },
        kEngineDeadline));
    auto text_of = [&](const DocumentTab& tab) {
        const fs::path text = data_.path() / (std::to_string(tab.id) + ".txt");
        auto saved = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) {
            return tab.view->handle().save_as(*c, vorn_ipc::file_url(text), "txt");
        });
        EXPECT_TRUE(saved) << saved.error().message;
        return vorn_test_support::read_file(text);
    };
    DocumentTab* file_tab = tab_named("filed.fodt");
    ASSERT_NE(file_tab, nullptr);
    EXPECT_NE(text_of(*file_tab).find("Typed Filed"), std::string::npos);
    EXPECT_EQ(tab_state_label(*file_tab), "office.state.dirty");
    DocumentTab* copy_tab = tab_named("Untitled 2");
    ASSERT_NE(copy_tab, nullptr);
    EXPECT_NE(text_of(*copy_tab).find("Drafted Draft"), std::string::npos);
    EXPECT_TRUE(toasted("Not reopened: moved.fodt. Their unsaved changes had no recovery point."));
    // The file the other program wrote is left as it wrote it.
    EXPECT_EQ(vorn_test_support::read_file(moved), flat_text("Changed by another program"));
}

// Closing the placeholder of an open whose load holds the engine takes it off at once; when the engine
// still does not answer, its worker is stopped and restarted without a question, and the other tab comes
// back with everything typed into it, also what was typed while the engine hung. The hang is a stopped
// worker here, and a 50 MB random file named .docx in the next test.
TEST_F(RestartOnEngine, ClosingAnOpenThatHoldsTheEngineRestartsItAndTheOtherTabKeepsItsTyping) {
    const auto other = open_file(write_document("other.fodt", "Other"))->id;
    type_into(other, "Kept ");
    // The load is in the engine, which does not answer.
    ASSERT_NE(open_and_stop_worker_in_load("stuck.fodt"), nullptr);
    const auto stuck = host_->office().pending_opens.front().tab_id;
    find_tab(host_->office(), other)->view->type_text("more ");
    close::request_close_tab(*host_, stuck, CloseScope::Tab);
    EXPECT_TRUE(host_->office().pending_opens.empty());
    EXPECT_EQ(host_->office().active_tab, other);

    ASSERT_TRUE(wait_until(
        [&] {
            const auto& state = host_->office();
            return !logged("vorn-doc: the engine is back, 0 tab(s) lost", "vorn_office::recover").empty() &&
                   state.tabs.size() == 1 && state.pending_opens.empty() &&
                   state.tabs.front().view->edits_applied >= 4 &&
                   state.tabs.front().view->inputs_applied == state.tabs.front().view->inputs_queued;
        },
        kEngineDeadline));
    EXPECT_FALSE(logged("vorn-doc: the engine does not answer the load of stuck.fodt; it restarts",
                        "vorn_office::open")
                     .empty());
    const DocumentTab& back = host_->office().tabs.front();
    EXPECT_EQ(back.display_name, "other.fodt");
    const fs::path text = data_.path() / "other.txt";
    auto saved = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) {
        return back.view->handle().save_as(*c, vorn_ipc::file_url(text), "txt");
    });
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_NE(vorn_test_support::read_file(text).find("Kept more Other"), std::string::npos);
}

// A quit while a load holds the engine gives the load up, and goes on once the engine is back: the edited
// tab, back with its typing, asks about its changes.
TEST_F(RestartOnEngine, AQuitDuringAHeldLoadGoesOnOnceTheEngineIsBack) {
    const auto edited = open_file(write_document("edited.fodt", "Edited"))->id;
    type_into(edited, "Typed ");
    ASSERT_NE(open_and_stop_worker_in_load("held.fodt"), nullptr);

    quit::quit_step(QPointer<OfficeHost>(host_.get()));
    EXPECT_TRUE(host_->office().pending_opens.empty());
    EXPECT_TRUE(host_->office().quit_after_opens);
    ASSERT_TRUE(wait_until([&] { return std::holds_alternative<dialogs::Unsaved>(host_->office().dialog); },
                           kEngineDeadline));
    const auto& asked = std::get<dialogs::Unsaved>(host_->office().dialog);
    EXPECT_EQ(asked.scope, CloseScope::Quit);
    const DocumentTab* back = find_tab(host_->office(), asked.tab_id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->display_name, "edited.fodt");
    EXPECT_FALSE(host_->office().engine_stopped);
}

// The real thing: whether the engine gives up on the file by itself or is stopped, closing the tab ends the
// open, the other tab keeps its typing, and typing reaches the engine again.
TEST_F(RestartOnEngine, ClosingTheOpenOfARandomFileEndsItAndTheOtherTabKeepsItsTyping) {
    const auto other = open_file(write_document("kept.fodt", "Kept"))->id;
    type_into(other, "Typed ");
    const fs::path random = data_.path() / "rand.docx";
    {
        std::string bytes(50 * 1024 * 1024, '\0');
        std::FILE* source = std::fopen("/dev/urandom", "rb");
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), source), bytes.size());
        std::fclose(source);
        vorn_test_support::write_file(random, bytes);
    }
    open::open_path(*host_, random, "");
    ASSERT_EQ(host_->office().pending_opens.size(), 1u);
    close::request_close_tab(*host_, host_->office().pending_opens.front().tab_id, CloseScope::Tab);
    EXPECT_TRUE(host_->office().pending_opens.empty());
    ASSERT_TRUE(wait_until([&] { return host_->office().cancelled_opens.empty(); }, kEngineDeadline));
    // The load ended by itself, or the engine was stopped (that line comes before the load's end) and is
    // back.
    if (!logged("vorn-doc: the engine does not answer the load of rand.docx; it restarts",
                "vorn_office::open")
             .empty()) {
        ASSERT_TRUE(wait_until(
            [&] {
                const auto& state = host_->office();
                return !logged("vorn-doc: the engine is back, 0 tab(s) lost", "vorn_office::recover")
                            .empty() &&
                       state.pending_opens.empty() && state.tabs.size() == 1 &&
                       state.tabs.front().view->edits_applied >= 2 &&
                       state.tabs.front().view->inputs_applied == state.tabs.front().view->inputs_queued;
            },
            kEngineDeadline));
    }
    ASSERT_EQ(host_->office().tabs.size(), 1u);
    auto& tab = host_->office().tabs.front();
    EXPECT_EQ(tab.display_name, "kept.fodt");
    type_into(tab.id, "Again ");
    const fs::path text = data_.path() / "kept.txt";
    auto saved = engine_->worker->with([&](std::unique_ptr<EngineClient>& c) {
        return tab.view->handle().save_as(*c, vorn_ipc::file_url(text), "txt");
    });
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_NE(vorn_test_support::read_file(text).find("Typed Again Kept"), std::string::npos);
    // No lock of the given-up load stays beside the file.
    EXPECT_FALSE(fs::exists(open::lock_file_path(random)));
}

// The killed worker's lock stays beside the file until the restart, which takes it away for a tab that
// comes back from a point as well as for one the new engine opens again.
TEST_F(RestartOnEngine, TheLocksOfAKilledWorkerAreGoneAfterTheRestart) {
    const fs::path pointed = write_document("pointed.fodt", "Pointed");
    const auto id = open_file(pointed)->id;
    const fs::path plain = write_document("plain.fodt", "Plain");
    open_file(plain);
    type_into(id, "Typed ");
    take_point(id);
    ASSERT_TRUE(fs::exists(open::lock_file_path(pointed)));
    kill_worker();
    ASSERT_TRUE(stopped());
    EXPECT_TRUE(fs::exists(open::lock_file_path(pointed)));
    press_reopen();
    ASSERT_TRUE(wait_until(
        [&] {
            return !logged("vorn-doc: the engine is back, 0 tab(s) lost", "vorn_office::recover").empty() &&
                   host_->office().tabs.size() == 2 && host_->office().pending_opens.empty();
        },
        kEngineDeadline));
    EXPECT_FALSE(fs::exists(open::lock_file_path(pointed)));
    // The file opened again is the new engine's, with its own lock.
    auto holder = open::read_lock(plain);
    auto profile = lok::engine_profile_folder(vorn::AppKind::Doc);
    ASSERT_TRUE(holder && profile);
    EXPECT_TRUE(open::held_by_profile(*holder, *profile));
}

TEST_F(RestartOnEngine, KeysTypedAfterTheWorkersDeathAddNoNoticeBesideTheBanner) {
    const auto id = open_file(write_document("keys.fodt", "Body"))->id;
    type_into(id, "x");
    auto* view = find_tab(host_->office(), id)->view.get();
    auto drained = [&] { return view->inputs_applied >= view->inputs_queued; };
    kill_worker();
    // Keys before the stop is known, then after the banner came, each a failed request to the ended worker.
    for (int i = 0; i < 4; ++i) view->type_text("k");
    ASSERT_TRUE(wait_until(drained, kEngineDeadline));
    ASSERT_TRUE(stopped());
    view->type_text("later");
    ASSERT_TRUE(wait_until(drained, kEngineDeadline));
    // The checks the failures started have answered once this job of the engine pool has.
    bool answered = false;
    spawn_engine_job(
        *host_, [](EngineClient&) { return 0; }, [&](OfficeHost&, int) { answered = true; });
    ASSERT_TRUE(wait_until([&] { return answered; }, kEngineDeadline));
    for (const auto& toast : host_->toasts()) ADD_FAILURE() << toast.message.toStdString();
    EXPECT_NE(lok::stopped_banner(*host_, nullptr), nullptr);
}

TEST_F(RestartOnEngine, AFailedRestartShowsItsErrorWithTheButtonAndTheNextPressRetriesWithTheNewestAuthor) {
    open::open_copy_of(*host_, write_document("draft.fodt", "Draft"));
    ASSERT_TRUE(opens_settled());
    const auto draft = tab_named("Untitled 1")->id;
    type_into(draft, "No point yet ");
    host_->office().dialog = dialogs::Conflict{draft, CloseScope::None};

    kill_worker();
    ASSERT_TRUE(stopped());

    // The author changes while the engine is stopped: the ended client keeps the name it could not send.
    vorn_ui::settings::store().current_mut().shared.author = "Grace Hopper";
    ASSERT_TRUE(lok::author_changed("Grace Hopper", engine_->worker, engine_->author));
    ASSERT_TRUE(wait_until([&] { return client_author() == "Grace Hopper"; }, kEngineDeadline));

    const std::string missing = (data_.path() / "no-engine").string();
    ::setenv("VORN_LOK_DIR", missing.c_str(), 1);
    press_reopen();
    ASSERT_TRUE(restart_ended());
    const std::string error = "VORN_LOK_DIR " + missing + " does not exist";
    EXPECT_EQ(host_->office().engine_stopped, error);
    EXPECT_FALSE(host_->office().restart_asked);
    EXPECT_FALSE(logged("vorn-doc: the engine does not restart: " + error, "vorn_office::stopped").empty());
    EXPECT_EQ(lok::stopped_text(host_->office()).toStdString(),
              "The document engine stopped (" + error + "). Last recovery point: none yet.");
    EXPECT_EQ(host_->office().tabs.size(), 1u);

    // The button is back; the second press retries the whole restart. The draft had no point: it comes back
    // from its work copy with what was typed.
    ::unsetenv("VORN_LOK_DIR");
    press_reopen();
    ASSERT_TRUE(wait_until(
        [&] {
            return !logged("vorn-doc: the engine is back, 0 tab(s) lost", "vorn_office::recover").empty() &&
                   host_->office().pending_opens.empty() && tab_named("Untitled 2");
        },
        kEngineDeadline));
    EXPECT_FALSE(host_->office().engine_stopped);
    EXPECT_EQ(host_->office().tabs.size(), 1u);
    // The conflict prompt named a tab that is gone.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host_->office().dialog));
    EXPECT_EQ(client_author(), "Grace Hopper");
}

TEST_F(RestartOnEngine, AWindowClosedDuringTheRestartKeepsItsTabsAndOnlyLogs) {
    open_file(write_document("kept.fodt", "Kept"));
    kill_worker();
    ASSERT_TRUE(stopped());
    lok::reopen_after_engine_stop(*host_);
    host_->close_window();
    ASSERT_TRUE(wait_until(
        [&] {
            return !logged("office: the engine restarted after its window", "vorn_office::stopped").empty();
        },
        kEngineDeadline));
    EXPECT_EQ(host_->office().tabs.size(), 1u);
    EXPECT_TRUE(host_->office().engine_stopped);
}

// The figure: from the worker's death to three tabs back and typing in each.
TEST_F(RestartOnEngine, ThreeTabsAreBackAndTypingSoonAfterTheWorkersDeath) {
    open_file(write_document("one.fodt", "One"));
    open_file(write_document("two.fodt", "Two"));
    const auto three = open_file(write_document("three.fodt", "Three"))->id;
    type_into(three, "Unsaved ");
    take_point(three);

    const auto killed = Clock::now();
    kill_worker();
    ASSERT_TRUE(stopped());
    const auto noticed = Clock::now();
    lok::reopen_after_engine_stop(*host_);
    // Each tab that comes back is typed into as soon as it is there; the ended engine's tabs are not.
    std::set<std::uint64_t> typing;
    for (const auto& tab : host_->office().tabs) typing.insert(tab.id);
    ASSERT_TRUE(wait_until(
        [&] {
            for (auto& tab : host_->office().tabs)
                if (typing.insert(tab.id).second) tab.view->type_text("x");
            const auto& tabs = host_->office().tabs;
            return !host_->office().engine_stopped && tabs.size() == 3 &&
                   std::ranges::all_of(tabs, [](const DocumentTab& tab) { return typed(tab); });
        },
        kEngineDeadline));
    const auto back = Clock::now();
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("restart figure: worker death to 3 tabs back and typing: %lld ms (noticed after %lld ms)\n",
                static_cast<long long>(ms(back - killed)), static_cast<long long>(ms(noticed - killed)));
}

}  // namespace
