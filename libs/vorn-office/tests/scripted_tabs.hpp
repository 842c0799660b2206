#pragma once
// The fixture of the office flows' unit tests over scripted views: a bound test host whose tabs each have a
// document view over their own scripted engine, so the flows run and their view inputs can be read back
// without a worker.
#include <map>
#include <memory>

#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_office::testing {

class ScriptedTabs : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        host_ = std::make_unique<OfficeTestHost>();
        host_->bind();
    }
    void TearDown() override {
        host_.reset();
        advance(std::chrono::milliseconds(0));  // the views go through the event loop
        KitTest::TearDown();
    }

    DocumentTab& add_tab(std::uint64_t id) {
        DocumentTab tab;
        tab.id = id;
        auto engine = std::make_shared<vorn_lok::view::testing::ScriptedEngine>();
        tab.view = make_view_handle(
            new vorn_lok::view::LokView(engine, vorn_lok::view::DocumentInfo{12000, 40000, {}}));
        engines_[id] = engine;
        host_->office().tabs.push_back(std::move(tab));
        return host_->office().tabs.back();
    }
    DocumentTab& tab(std::uint64_t id) { return *find_tab(host_->office(), id); }
    vorn_lok::view::LokView& view(std::uint64_t id) { return *tab(id).view; }

    std::unique_ptr<OfficeTestHost> host_;
    std::map<std::uint64_t, std::shared_ptr<vorn_lok::view::testing::ScriptedEngine>> engines_;
};

}  // namespace vorn_office::testing
