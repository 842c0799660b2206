// The off-thread reads on a scripted worker: each job's requests and their order, a failure that stops a job
// before its later requests, results handed back to a living target only, and the read guard.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-lok/client/scripted_worker.hpp"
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
        off::start_read(worker.lock(), doc, &target, off::word_count_job,
                        [&](QObject&, vorn::Result<vorn_lok::review::DocumentCounts>) { handled = true; });
    }
    ASSERT_TRUE(
        wait_until([] { return !vorn_qt::testing::logged("lok: a read outlived its reader").empty(); }));
    EXPECT_EQ(vorn_qt::testing::logged("lok: a read outlived its reader", off::kTarget).size(), 1u);
    EXPECT_FALSE(handled);
}

TEST(ReadGuard, AReadStartsOnlyWhenNoneIsInFlightAndTheKeyMovedSinceTheLastStart) {
    off::ReadGuard<std::uint64_t> guard;
    struct Step {
        const char* what;
        std::optional<std::uint64_t> begin;  // none: the read in flight finishes
        bool started;
    };
    const Step steps[] = {
        {"first read", 1, true},
        {"again while in flight, key moved", 2, false},
        {"it finishes (a failure too)", std::nullopt, false},
        {"same key after a failure", 1, false},
        {"the next change", 2, true},
        {"it finishes", std::nullopt, false},
        {"back to an older key is a change", 1, true},
    };
    for (const auto& step : steps) {
        if (!step.begin) {
            guard.finish();
            EXPECT_FALSE(guard.in_flight()) << step.what;
            continue;
        }
        EXPECT_EQ(guard.begin(*step.begin), step.started) << step.what;
        if (step.started) EXPECT_TRUE(guard.in_flight()) << step.what;
    }
}

TEST(ReadGuard, AnAbsentStateTextIsAKeyOfItsOwn) {
    off::ReadGuard<std::optional<std::string>> guard;
    EXPECT_TRUE(guard.begin(std::nullopt));
    guard.finish();
    EXPECT_FALSE(guard.begin(std::nullopt));
    EXPECT_TRUE(guard.begin(std::string("2 words, 9 characters")));
}

}  // namespace
