// The side panes' view handlers: reads wait for the view's queued input and for a new revision.
#include "vorn-office/panel/pane_feed.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_office;
using namespace vorn_office::panel;
using vorn_lok::view::LokView;
using vorn_lok::view::testing::ScriptedEngine;

namespace {

// Logs the feed's calls in order, so a test can compare the whole sequence. A read is logged only
// while one is pending, and the first start uses it up; changes of the wait flag are not logged.
class RecordingProps : public PropsFeed {
  public:
    bool waiting = false;
    bool pending = true;
    std::vector<std::string> calls;
    bool waiting_for_input() const override { return waiting; }
    void set_waiting_for_input(bool w) override { waiting = w; }
    void start_pending_read() override {
        if (pending) calls.push_back("read");
        pending = false;
    }
    void sync_cached_states(const LokView&) override { calls.push_back("sync"); }
    void sync_page_size(const LokView&) override { calls.push_back("page"); }
    void forget_reads() override { calls.push_back("forget"); }
    void redraw() override { calls.push_back("redraw"); }
};

class PaneFeed : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        view_ = std::make_unique<LokView>(std::make_shared<ScriptedEngine>(),
                                          vorn_lok::view::DocumentInfo{12000, 40000, {}});
    }
    void TearDown() override {
        // The view is released before the kit's own teardown, in the reverse order of SetUp.
        view_.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<LokView> view_;
};

TEST_F(PaneFeed, APropertiesReadWaitsForTheQueuedInputAndStartsOnce) {
    RecordingProps pane;
    props_wait_for_input(pane);
    EXPECT_TRUE(pane.waiting);
    // Three of five inputs are applied, so the flag stays up and no "read" is logged. The first
    // "redraw" in the list comes from props_wait_for_input, the rest from the view change.
    view_->inputs_queued = 5;
    view_->inputs_applied = 3;
    props_view_changed(pane, *view_);
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"redraw", "sync", "page", "redraw"}));
    // Five of five ends the wait. The first call logs "read" ahead of the syncs; the second finds
    // the flag down and only syncs and redraws.
    view_->inputs_applied = 5;
    pane.calls.clear();
    props_view_changed(pane, *view_);
    props_view_changed(pane, *view_);
    EXPECT_FALSE(pane.waiting);
    EXPECT_EQ(pane.calls,
              (std::vector<std::string>{"read", "sync", "page", "redraw", "sync", "page", "redraw"}));
}

TEST_F(PaneFeed, AViewErrorEmptiesThePropertiesCacheWithoutARedraw) {
    RecordingProps pane;
    props_view_error(pane);
    // The exact list also proves that nothing else was called, a redraw included.
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"forget"}));
}

TEST_F(PaneFeed, TheReviewPaneReadsEachRevisionOnceAndNotWhileInactiveOrBusy) {
    struct Step {
        const char* what;
        ReviewReads::State state;
        bool in_flight;
        std::uint64_t last;
        std::uint64_t view_revision;
        bool reads;
    };
    // The first step has equal revisions, 0 and 0, and still reads: the revision is compared only
    // in the Known state. The last two steps have a moved revision, 4 to 5, so only the busy flag
    // or the inactive state can hold the read back.
    const Step steps[] = {
        {"never read", ReviewReads::State::Never, false, 0, 0, true},
        {"read at this revision", ReviewReads::State::Known, false, 4, 4, false},
        {"the revision moved", ReviewReads::State::Known, false, 4, 5, true},
        {"a read under way", ReviewReads::State::Known, true, 4, 5, false},
        {"inactive", ReviewReads::State::Inactive, false, 4, 5, false},
    };
    for (const auto& s : steps) {
        // ReviewReads is filled in its own field order, state, revision, in_flight, which differs
        // from the order in Step.
        ReviewReads reads{s.state, s.last, s.in_flight};
        view_->revision = s.view_revision;
        int started = 0;
        // The callback only counts and never finishes the read, so in_flight must still be true
        // afterwards.
        review_view_changed(reads, *view_, [&] { ++started; });
        EXPECT_EQ(started, s.reads ? 1 : 0) << s.what;
        if (s.reads) {
            EXPECT_EQ(reads.state, ReviewReads::State::Known) << s.what;
            EXPECT_EQ(reads.revision, s.view_revision) << s.what;
            EXPECT_TRUE(reads.in_flight) << s.what;
        }
    }
}

TEST_F(PaneFeed, APaneEngineErrorIsAnErrorToast) {
    vorn_office::testing::OfficeTestHost host;
    host.bind();
    pane_engine_error(host, "the style list did not read");
    auto toasts = host.toasts();
    // Asserted rather than expected, since the next line indexes the first toast.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "the style list did not read");
}

}  // namespace
