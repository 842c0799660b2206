#pragma once
// The fixture of the office flows' engine tests: one real worker on the installed engine for the whole suite
// (its own profile in a private folder), and for every test a fresh bound test host over it with its own
// work folder, and the log captured from info level on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/tests/flat_text.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_office::testing {

class OfficeOnEngine : public vorn_widgets::test::KitTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        dir_ = new vorn_test_support::TempDir("vorn-office-engine");
        auto client = vorn_lok::client::test_support::start_engine(*dir_ / "profile");
        ASSERT_TRUE(client) << client.error().message;
        lock_ = std::make_shared<vorn_lok::client::WorkerLock>(std::string(vorn_lok::client::kWorkerLockName),
                                                               std::move(*client));
    }
    static void TearDownTestSuite() {
        lock_.reset();
        delete dir_;
    }
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker";
        vorn_platform::logging::capture_log::capture("info");
        vorn_platform::logging::capture_log::clear();
        root_ = *dir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(root_ / "work");
        host_ = std::make_unique<OfficeTestHost>(lock_, root_ / "work");
        host_->bind();
    }

    DocumentTab* tab(std::uint64_t id) { return find_tab(host_->office(), id); }
    // The tab is open and its view has handled every queued input.
    bool idle(std::uint64_t id) {
        auto* t = tab(id);
        return t && t->view->inputs_applied == t->view->inputs_queued;
    }
    // Every engine job the window queued so far has run and come back: the pool runs its jobs in order, so
    // one more that does nothing is back last.
    bool jobs_done(std::uint64_t id) {
        bool back = false;
        spawn_tab_job(
            *host_, id, [](auto&, const auto&) { return true; }, [&back](OfficeHost&, bool) { back = true; });
        return wait_until([&] { return back; }, std::chrono::seconds(60));
    }

    // Closes every tab's document in the engine and drops the host, so the next test starts on an empty
    // worker.
    void drop_host_and_documents() {
        close_documents(host_->office());
        host_.reset();
    }
    // Closes the documents of a window's tabs in the engine and forgets the tabs.
    void close_documents(OfficeState& state) {
        lock_->with([&](auto& client) {
            for (auto& tab : state.tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        state.tabs.clear();
    }

    // A document of one paragraph in the format its extension names, written by the engine into this test's
    // folder.
    std::filesystem::path make_document(const std::string& name, std::string_view text) {
        const std::filesystem::path flat = root_ / (name + ".source.fodt");
        vorn_test_support::write_file(flat, flat_text(text));
        const std::filesystem::path path = root_ / name;
        const std::string format = path.extension().string().substr(1);
        auto written = lock_->with([&](auto& client) -> vorn::Status {
            auto handle = client->open(vorn_ipc::file_url(flat));
            if (!handle) return vorn::fail(handle.error());
            auto bytes = files::files_copy_write(*client, *handle, root_, format);
            (void)handle->close(*client);
            if (!bytes) return vorn::fail(bytes.error());
            vorn_test_support::write_file(path, *bytes);
            return {};
        });
        EXPECT_TRUE(written) << written.error().message;
        return path;
    }

    // The file's text as the engine reads it.
    std::string text_of(const std::filesystem::path& path) {
        const std::filesystem::path out = root_ / "read-back";
        std::filesystem::create_directories(out);
        auto text = lock_->with([&](auto& client) -> vorn::Result<std::string> {
            auto handle = client->open(vorn_ipc::file_url(path));
            if (!handle) return vorn::fail(handle.error());
            auto bytes = files::files_copy_write(*client, *handle, out, "txt");
            (void)handle->close(*client);
            return bytes;
        });
        EXPECT_TRUE(text) << text.error().message;
        return text ? *text : std::string();
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<vorn_lok::client::WorkerLock> lock_;
    std::filesystem::path root_;  // this test's folder
    std::unique_ptr<OfficeTestHost> host_;
};

}  // namespace vorn_office::testing
