#pragma once
// A gtest fixture with a document view over a scripted engine: the view's notices and changes are
// counted, and the requests its inputs made are read once the lane has run them all.
#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace vorn_lok::view::testing {

class ScriptedViewTest : public vorn_qt::testing::GuiTest {
  protected:
    // Makes the view; derived fixtures script the engine first.
    void make_view(DocumentInfo info) {
        view_ = std::make_unique<LokView>(engine_, std::move(info));
        QObject::connect(view_.get(), &LokView::view_changed, [this] { changes_ += 1; });
        QObject::connect(view_.get(), &LokView::view_notice,
                         [this](const std::string& t) { notices_.push_back(t); });
    }
    void TearDown() override {
        view_.reset();
        GuiTest::TearDown();
    }
    bool settled() {
        return wait_until([&] { return view_->inputs_applied == view_->inputs_queued; });
    }
    // The requests of the inputs, revision reads left out, once every input came back.
    std::vector<std::string> sent() {
        EXPECT_TRUE(settled());
        auto calls = engine_->calls();
        std::erase(calls, "revision");
        return calls;
    }

    std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>();
    std::unique_ptr<LokView> view_;
    int changes_ = 0;
    std::vector<std::string> notices_;
};

}  // namespace vorn_lok::view::testing
