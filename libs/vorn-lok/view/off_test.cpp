// The off-thread reads on a scripted worker: each job's requests and their order, a failure that stops a job
// before its later requests, and results handed back to a living target only.
#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-lok/client/scripted_worker.hpp"
#include "vorn-lok/view/lane.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-qt/testing/gui_test.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::testing::ScriptedWorker;

namespace {

constexpr const char* kStyles =
    R"({"commandName": ".uno:StyleApply", "commandValues": {"ParagraphStyles": ["Standard", "Heading 1"],)"
    R"( "CharacterStyles": ["Emphasis"], "PageStyles": ["Default Page Style"]}})";

class OffThreadReads : public vorn_qt::testing::GuiTest {};

TEST_F(OffThreadReads, TheStyleReadTakesAllThreeFamiliesFromOneRequest) {
    ScriptedWorker worker({ScriptedWorker::values_reply(kStyles)});
    const auto doc = worker.open();
    auto lists = off::style_list_job(*worker.lock(), doc);
    ASSERT_TRUE(lists) << lists.error().message;
    EXPECT_EQ(*lists, (off::StyleLists{{"Standard", "Heading 1"}, {"Emphasis"}, {"Default Page Style"}}));
    EXPECT_EQ(worker.kinds(), (std::vector<unsigned>{2, 19}));
}

TEST_F(OffThreadReads, AReplyWithoutTheCharacterStylesFailsTheWholeStyleRead) {
    ScriptedWorker worker(
        {ScriptedWorker::values_reply(R"({"commandValues": {"ParagraphStyles": ["Standard"]}})")});
    auto lists = off::style_list_job(*worker.lock(), worker.open());
    ASSERT_FALSE(lists);
    EXPECT_EQ(lists.error().message, "the style list has no CharacterStyles");
}

TEST_F(OffThreadReads, AFailingFirstRequestStopsTheJobBeforeItsSecond) {
    ScriptedWorker worker({"19 err the annotations are gone"});
    const auto doc = worker.open();
    auto lists = off::review_lists_job(*worker.lock(), doc);
    ASSERT_FALSE(lists);
    EXPECT_EQ(lists.error().message, "the annotations are gone");
    EXPECT_EQ(worker.kinds(), (std::vector<unsigned>{2, 19}));
}

TEST_F(OffThreadReads, AnUnreadableFirstReplyStopsTheJobBeforeItsSecond) {
    ScriptedWorker worker(
        {ScriptedWorker::values_reply(R"({"outline": 3})"), ScriptedWorker::values_reply("{}")});
    auto lists = off::navigator_lists_job(*worker.lock(), worker.open());
    ASSERT_FALSE(lists);
    EXPECT_EQ(worker.kinds(), (std::vector<unsigned>{2, 19}));
}

TEST_F(OffThreadReads, AResultReachesALivingTargetOnTheUiThread) {
    ScriptedWorker worker(
        {ScriptedWorker::values_reply(R"({"commandValues": {"DejaVu Sans": [], "Noto Serif": []}})")});
    const auto doc = worker.open();
    QObject target;
    std::optional<vorn::Result<std::vector<std::string>>> got;
    off::start_read(worker.lock(), doc, &target, off::font_list_job,
                    [&](QObject& t, vorn::Result<std::vector<std::string>> r) {
                        EXPECT_EQ(&t, &target);
                        got = std::move(r);
                    });
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    ASSERT_TRUE(*got);
    EXPECT_EQ(**got, (std::vector<std::string>{"DejaVu Sans", "Noto Serif"}));
}

TEST_F(OffThreadReads, AResultForATargetThatIsGoneIsDroppedWithOneLine) {
    ScriptedWorker worker({"19 err the worker failed"});
    const auto doc = worker.open();
    bool handled = false;
    {
        QObject target;
        off::start_read(worker.lock(), doc, &target, off::font_list_job,
                        [&](QObject&, vorn::Result<std::vector<std::string>>) { handled = true; });
    }
    ASSERT_TRUE(
        wait_until([] { return !vorn_qt::testing::logged("lok: a read outlived its reader").empty(); }));
    EXPECT_EQ(vorn_qt::testing::logged("lok: a read outlived its reader", off::kTarget).size(), 1u);
    EXPECT_FALSE(handled);
}

// A document just opened paints its first page before the panes' reads take the worker lock; a view that
// is never shown holds them back for a while only.
TEST_F(OffThreadReads, AReadWaitsForANewViewsFirstTiles) {
    const char* const fonts = R"({"commandValues": {"DejaVu Sans": []}})";
    ScriptedWorker worker({ScriptedWorker::values_reply(fonts), ScriptedWorker::values_reply(fonts)});
    const auto doc = worker.open();
    QObject target;
    int got = 0;
    auto read = [&] {
        off::start_read(worker.lock(), doc, &target, off::font_list_job,
                        [&](QObject&, vorn::Result<std::vector<std::string>> r) {
                            EXPECT_TRUE(r);
                            ++got;
                        });
    };
    const int shown = 0;
    off::awaits_first_frame(&shown);
    read();
    EXPECT_FALSE(wait_until([&] { return got > 0; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(worker.kinds(), (std::vector<unsigned>{2}));
    off::first_frame_done(&shown);
    ASSERT_TRUE(wait_until([&] { return got == 1; }));

    const int hidden = 0;
    off::awaits_first_frame(&hidden);
    read();
    ASSERT_TRUE(wait_until([&] { return got == 2; }, off::kFirstFrameWait * 3));
    EXPECT_FALSE(
        vorn_qt::testing::logged("lok: a read goes ahead of a view's first tiles", off::kTarget).empty());
    off::first_frame_done(&hidden);
}

// Work that would hold the engine waits for a pause in the input; past its limit for a gap between two
// words, past twice its limit for nothing.
TEST_F(OffThreadReads, WorkWaitingForAPauseRunsOnceTheInputRestedOrAtItsLimit) {
    using namespace std::chrono_literals;
    using std::chrono::steady_clock;
    LaneActivity& lanes = LaneActivity::global();
    QObject context;
    std::optional<steady_clock::time_point> ran;
    auto note = [&] { ran = steady_clock::now(); };

    lanes.queued();
    lanes.finished(LaneActivity::Work::Edit);
    const auto edited = steady_clock::now();
    off::when_input_paused(&context, 300ms, 5s, note);
    ASSERT_TRUE(wait_until([&] { return ran.has_value(); }));
    EXPECT_GE(*ran - edited, 300ms);

    // Keys that never rest as long as the pause: past the limit the work takes the first gap between
    // them, not a moment among them.
    ran.reset();
    const auto typing = steady_clock::now();
    off::when_input_paused(&context, 2s, 500ms, note);
    steady_clock::time_point last_key;
    while (!ran && steady_clock::now() - typing < 600ms) {
        lanes.queued();
        lanes.finished(LaneActivity::Work::Edit);
        last_key = steady_clock::now();
        const auto next = last_key + 50ms;
        wait_until([&] { return steady_clock::now() >= next; });
    }
    ASSERT_TRUE(wait_until([&] { return ran.has_value(); }));
    EXPECT_GE(*ran - last_key, off::kInputGap);
    EXPECT_LT(*ran - last_key, 2s);

    // An input that goes on running: the work goes at twice its limit.
    ran.reset();
    lanes.queued();
    const auto started = steady_clock::now();
    off::when_input_paused(&context, 100ms, 400ms, note);
    ASSERT_TRUE(wait_until([&] { return ran.has_value(); }));
    EXPECT_GE(*ran - started, 800ms);
    lanes.finished(LaneActivity::Work::Other);

    // Its context gone first, it never runs.
    ran.reset();
    lanes.queued();
    lanes.finished(LaneActivity::Work::Edit);
    auto* gone = new QObject;
    off::when_input_paused(gone, 200ms, 5s, note);
    delete gone;
    const auto later = steady_clock::now() + 400ms;
    wait_until([&] { return steady_clock::now() >= later; });
    EXPECT_FALSE(ran);
}

}  // namespace
