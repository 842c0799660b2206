#pragma once
// The fixture of the office flows' engine tests: one real worker on the installed engine for the whole suite
// (its own profile in a private folder), and for every test a fresh bound test host over it with its own
// work folder, and the log captured from info level on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "support/files.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_office::testing {

// A flat ODF text document holding `body` as its one paragraph.
inline std::string flat_text(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
                       R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text><text:p>)") +
           std::string(body) + "</text:p></office:text></office:body></office:document>";
}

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

    // Closes every tab's document in the engine and drops the host, so the next test starts on an empty
    // worker.
    void drop_host_and_documents() {
        auto& tabs = host_->office().tabs;
        lock_->with([&](auto& client) {
            for (auto& tab : tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        tabs.clear();
        host_.reset();
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<vorn_lok::client::WorkerLock> lock_;
    std::filesystem::path root_;  // this test's folder
    std::unique_ptr<OfficeTestHost> host_;
};

}  // namespace vorn_office::testing
