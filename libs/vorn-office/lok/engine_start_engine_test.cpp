// The engine start on the real worker: the check and the first author run off the UI thread, the author
// follows the setting, a worker that fails its check ends the start with the prefixed text, and tab jobs
// come back to the window or are dropped when it is gone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lok/author.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/tests/app_data.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/user.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_office;
using vorn_lok::client::EngineClient;
using vorn_qt::testing::logged;
using Level = vorn_platform::logging::Level;
using vorn_office::testing::kEngineDeadline;

// A file with its folders.
void put(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    vorn_test_support::write_file(path, bytes);
}

class EngineStart : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        vorn_office::testing::use_app_data(data_.path());
        app_folder_ = data_.path() / "VornOffice" / "vorn-doc";
    }
    void TearDown() override {
        engine_.reset();
        KitTest::TearDown();
    }

    // Starts the engine and waits for its check; false when the check failed.
    bool start_and_check() {
        auto started = lok::start_engine(vorn::AppKind::Doc, [this](const std::string& m) { failure_ = m; });
        EXPECT_TRUE(started) << started.error().message;
        if (!started) return false;
        engine_ = std::move(*started);
        return wait_until([&] { return failure_ || author().has_value(); }, kEngineDeadline) && !failure_;
    }
    std::optional<std::string> author() {
        return engine_->worker->with([](std::unique_ptr<EngineClient>& c) { return c->author(); });
    }
    std::size_t author_requests() { return logged("lok: the author is set").size(); }

    vorn_test_support::TempDir data_{"vorn-office-engine"};
    fs::path app_folder_;
    std::optional<lok::StartedEngine> engine_;
    std::optional<std::string> failure_;
};

TEST_F(EngineStart, EmptiesTheWorkFolderKeepsTheProfileAndHandsOverTheAuthorUntrimmed) {
    put(app_folder_ / "work" / "doc-1" / "save.docx", "old");
    put(app_folder_ / "lok-profile" / "kept", "profile");
    vorn_ui::settings::store().current_mut().shared.author = "  Ada Lovelace ";

    ASSERT_TRUE(start_and_check()) << failure_.value_or("(no check)");
    EXPECT_EQ(author(), "  Ada Lovelace ");
    EXPECT_EQ(engine_->work_folder, app_folder_ / "work");
    EXPECT_TRUE(fs::is_empty(engine_->work_folder));
    EXPECT_TRUE(fs::exists(app_folder_ / "lok-profile" / "kept"));
    EXPECT_EQ(
        logged("vorn-doc: worker from " + vorn_lok::client::find_lok_dir()->string(), "vorn_office::lok")
            .size(),
        1u);
}

TEST_F(EngineStart, TheAuthorFollowsTheSettingAndOtherChangesSendNothing) {
    vorn_ui::settings::store().current_mut().shared.author = "Ada";
    ASSERT_TRUE(start_and_check()) << failure_.value_or("(no check)");
    ASSERT_EQ(author_requests(), 1u);
    auto& store = vorn_ui::settings::store();

    // Another setting changed: the same author text, no request.
    Q_EMIT store.changed();
    EXPECT_EQ(author_requests(), 1u);

    // Three quick changes: the engine ends on the last.
    for (const char* name : {"Grace", "Edsger", "Barbara"}) {
        store.current_mut().shared.author = name;
        Q_EMIT store.changed();
    }
    ASSERT_TRUE(wait_until([&] { return author() == "Barbara"; }, kEngineDeadline))
        << author().value_or("(none)");
    EXPECT_LE(author_requests(), 4u);

    auto carried =
        engine_->worker->with([](std::unique_ptr<EngineClient>& c) { return lok::carried_author(*c); });
    ASSERT_TRUE(carried);
    EXPECT_EQ(*carried, "Barbara");
}

TEST_F(EngineStart, AWorkerThatFailsItsCheckEndsTheStartWithThePrefixedTextAndLaterAuthorsAreOnlyLogged) {
    // A program that exits at once answers no handshake.
    ::setenv("VORN_LOK_WORKER", "/bin/true", 1);
    EXPECT_FALSE(start_and_check());
    ASSERT_TRUE(failure_);
    EXPECT_TRUE(failure_->starts_with("the document engine did not start: ")) << *failure_;
    EXPECT_GT(failure_->size(), std::string("the document engine did not start: ").size());

    // A change of author meets no engine: logged, and the name is kept for a restart.
    ASSERT_TRUE(lok::author_changed("Grace", engine_->worker, engine_->author));
    auto not_set = [] {
        for (const auto& r : vorn_platform::logging::capture_log::records())
            if (r.level == Level::Error && r.target == "vorn_office::lok" &&
                r.message.starts_with("lok: the new author name is not set: "))
                return true;
        return false;
    };
    ASSERT_TRUE(wait_until(not_set, kEngineDeadline));
    auto carried =
        engine_->worker->with([](std::unique_ptr<EngineClient>& c) { return lok::carried_author(*c); });
    ASSERT_TRUE(carried) << carried.error().message;
    EXPECT_EQ(*carried, "Grace");
}

TEST_F(EngineStart, ATabJobComesBackWithItsResultOrIsDroppedWhenTheWindowWentAway) {
    ASSERT_TRUE(start_and_check()) << failure_.value_or("(no check)");
    auto host = std::make_unique<vorn_office::testing::OfficeTestHost>(engine_->worker, engine_->work_folder);
    host->bind();
    auto scripted = std::make_shared<vorn_lok::view::testing::ScriptedEngine>();
    DocumentTab tab;
    tab.id = 4;
    tab.view = make_view_handle(new vorn_lok::view::LokView(scripted, {}));
    const std::uint64_t doc = tab.view->handle().doc;
    host->office().tabs.push_back(std::move(tab));

    auto job = [](EngineClient& client, const vorn_lok::client::DocHandle& handle) {
        // The worker is running: the job holds the real client.
        return std::make_pair(client.exit_text().has_value(), handle.doc);
    };
    std::optional<std::pair<bool, std::uint64_t>> result;
    spawn_tab_job(*host, 4, job, [&](OfficeHost&, std::pair<bool, std::uint64_t> r) { result = r; });
    ASSERT_TRUE(wait_until([&] { return result.has_value(); }, kEngineDeadline));
    EXPECT_EQ(*result, std::make_pair(false, doc));

    // The window entity goes while the job runs: its result is dropped and logged, nothing else happens.
    bool continued = false;
    spawn_tab_job(*host, 4, job, [&](OfficeHost&, auto) { continued = true; });
    host.reset();
    auto dropped = [] {
        for (const auto& r : vorn_platform::logging::capture_log::records())
            if (r.level == Level::Error && r.target == "vorn_office" &&
                r.message.starts_with("entity released (task spawned at "))
                return true;
        return false;
    };
    ASSERT_TRUE(wait_until(dropped, kEngineDeadline));
    EXPECT_FALSE(continued);
}

}  // namespace
