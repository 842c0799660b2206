#pragma once
// A window's `Docs` on the real engine, with a bound window and its toaster, for the tests that run the
// window's commands without drawing the window; the tabs' documents are closed in the engine at the end.
#include <QWidget>

#include <filesystem>
#include <memory>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/feedback/toast.hpp"

namespace vorn_doc::testing {

class DocsOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
        std::filesystem::create_directories(root_ / "window");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<QWidget>();
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
    }
    void TearDown() override {
        lock_->with([&](auto& client) {
            for (auto& tab : docs_->office().tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        docs_->office().tabs.clear();
        docs_.reset();
        window_.reset();
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
};

}  // namespace vorn_doc::testing
