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

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<vorn_lok::client::WorkerLock> lock_;
    std::filesystem::path root_;  // this test's folder
    std::unique_ptr<OfficeTestHost> host_;
};

}  // namespace vorn_office::testing
