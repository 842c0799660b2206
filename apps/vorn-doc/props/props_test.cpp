// The pane's model on a scripted document view and a scripted worker for its reads: binding and rebinding,
// state reads and command runs, pending values kept until the pushed state reports them and forgotten on a
// failure, a view change or a refused run, the page and paper changes, and the image size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/props/props.hpp"
#include "vorn-doc/props/scripted_replies.hpp"
#include "vorn-doc/props/units.hpp"
#include "vorn-lok/client/scripted_worker.hpp"
#include "vorn-lok/view/scripted_view_test.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-widgets/buttons/group.hpp"

using namespace vorn_doc::props;
using vorn_lok::client::DocState;
using vorn_lok::client::testing::ScriptedWorker;
using vorn_lok::view::DocumentInfo;
using vorn_lok::view::LokView;
using vorn_lok::view::testing::ScriptedEngine;

namespace {

using vorn_doc::props::testing::kFonts;

// One name in the paragraph list and nothing in the other two, so a test can tell by that name
// which of the scripted reads filled the lists.
std::string styles_reply(const char* paragraph) {
    return ScriptedWorker::values_reply(fmt::format(
        R"({{"commandValues": {{"ParagraphStyles": ["{}"], "CharacterStyles": [], "PageStyles": []}}}})",
        paragraph));
}

class PropsTest : public vorn_lok::view::testing::ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        make_view(DocumentInfo{12000, 16000, {{0, 0, 12000, 16000}}});
        QObject::connect(&props_, &Props::failed, [this](const std::string& t) { failures_.push_back(t); });
    }
    void TearDown() override {
        // Unbinds before the base fixture tears down, because the binding was made with the raw
        // pointer held by `view_`.
        props_.refresh_lists(std::nullopt);
        ScriptedViewTest::TearDown();
    }
    // Both lists arrive from the worker some time after the call, so a test that went on at once
    // could find them empty. A failed assertion here leaves only this helper, which is why callers
    // wrap it in `ASSERT_NO_FATAL_FAILURE`.
    void bind() {
        props_.refresh_lists(Props::ActiveView{view_.get(), doc_});
        ASSERT_TRUE(
            wait_until([&] { return !props_.fonts().empty() && !props_.styles().paragraph.empty(); }));
    }
    // Pushes command states and waits until the view applied them.
    void push(std::vector<vorn_lok::client::StateChange> states) {
        DocState state;
        state.events = ++events_;
        state.state_changes = std::move(states);
        // The count is taken before the state is handed over, so a change applied at once is not
        // missed: with `changes_` at 3, the wait ends when it reaches 4.
        const int before = changes_;
        engine_->feed_ref().apply(engine_->handle().doc, std::move(state));
        ASSERT_TRUE(wait_until([&] { return changes_ > before; }));
    }
    // `sent()` also holds engine calls that are not commands; dropping them lets a test compare
    // the whole list and so prove that nothing else ran.
    std::vector<std::string> commands() {
        auto all = sent();
        std::erase_if(all, [](const std::string& c) { return !c.starts_with("commands"); });
        return all;
    }

    // The replies are used up in order: fonts, the styles of the first read, then the styles of a
    // second read. The worker is declared first because the initializers of `doc_` and `props_`
    // call it, and members are built in the order of declaration.
    ScriptedWorker worker_{{kFonts, styles_reply("Standard"), styles_reply("Heading")}};
    vorn_lok::client::DocHandle doc_ = worker_.open();
    Props props_{worker_.lock()};
    std::vector<std::string> failures_;
    std::uint64_t events_ = 0;
};

TEST_F(PropsTest, WithoutAViewStatesReadNothingAndARunLogsNothingAndRunsNothing) {
    EXPECT_FALSE(props_.bound());
    EXPECT_EQ(props_.state(".uno:Bold"), std::nullopt);
    props_.run("format.bold", {});
    EXPECT_TRUE(vorn_qt::testing::logged("doc: panel runs format.bold").empty());
    EXPECT_TRUE(commands().empty());
}

TEST_F(PropsTest, ARunIsLoggedAndQueuedOnTheViewAndARefusalIsEmittedWithTheCommandId) {
    ASSERT_NO_FATAL_FAILURE(bind());
    props_.run("format.bold", {});
    EXPECT_EQ(vorn_qt::testing::logged("doc: panel runs format.bold", kTarget).size(), 1u);
    // "heavy" is no size. The refusal is emitted before `run` returns, which is why the check
    // follows without a wait, and the command never reaches the engine.
    props_.run("format.size", {"heavy"});
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_TRUE(failures_[0].starts_with("format.size: ")) << failures_[0];
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands format.bold()"}));
}

TEST_F(PropsTest, BindingReadsBothListsAndAnotherViewRereadsOnlyTheStylesAndForgetsPendingValues) {
    ASSERT_NO_FATAL_FAILURE(bind());
    EXPECT_EQ(props_.fonts(), (std::vector<std::string>{"DejaVu Sans"}));
    EXPECT_EQ(props_.styles().paragraph, (std::vector<std::string>{"Standard"}));
    // A field edit starts from the pair the document reports, so without this push the edit below
    // would do nothing and leave no pending value to forget.
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "0,0"}}));
    props_.run_field(kSpacingField, false, 240);
    props_.new_style_family = "2";
    ASSERT_FALSE(props_.pairs().empty());

    props_.refresh_lists(Props::ActiveView{view_.get(), doc_});  // the same view: nothing happens
    EXPECT_FALSE(props_.pairs().empty());

    // The second view has its own engine but is bound with the same document handle, so it is the
    // change of view that clears the pending values and reads the styles again.
    auto other = std::make_shared<ScriptedEngine>();
    LokView second(other, DocumentInfo{12000, 16000, {{0, 0, 12000, 16000}}});
    props_.refresh_lists(Props::ActiveView{&second, doc_});
    EXPECT_TRUE(props_.pairs().empty());
    EXPECT_FALSE(props_.new_style_family);
    // This wait works only because rebinding empties the style lists: had "Standard" stayed, it
    // would end at once and the next check would see the old name.
    ASSERT_TRUE(wait_until([&] { return !props_.styles().paragraph.empty(); }));
    EXPECT_EQ(props_.styles().paragraph, (std::vector<std::string>{"Heading"}));
    EXPECT_EQ(worker_.kinds(), (std::vector<unsigned>{2, 19, 19, 19}));  // open, fonts, styles, styles
    // `second` is a local and is destroyed before `TearDown` runs, so it has to be unbound here.
    props_.refresh_lists(std::nullopt);
    EXPECT_FALSE(props_.bound());
    EXPECT_EQ(props_.state(".uno:ULSpacing"), std::nullopt);
}

TEST_F(PropsTest, AnEditedSpacingShowsItsPendingValueUntilTheEngineReportsIt) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "0,0"}}));
    // 12 points are 240 twips, and at 1440 twips or 2540 hundredths of a millimetre to the inch
    // that is 240 * 2540 / 1440 = 423.3, sent as 423. The `false` flag changes the first number of
    // the pair; the second keeps its reported 0.
    props_.run_field(kSpacingField, false, points_to_twips(12));
    EXPECT_EQ(props_.pair_value(".uno:ULSpacing"), (Pair{423, 0}));
    props_.run_field(kSpacingField, false, points_to_twips(12));  // the value shown: nothing runs
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands paragraph.spacing(423,0)"}));
    // The reported pair equals the pending one, so the pending entry goes and the same value is
    // now read from the state.
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "423,0"}}));
    EXPECT_TRUE(props_.pairs().empty());
    EXPECT_EQ(props_.pair_value(".uno:ULSpacing"), (Pair{423, 0}));
}

TEST_F(PropsTest, AFieldWithoutAReadableStateChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(bind());
    // Two cases are covered: here no margin state has been reported at all, and below one is
    // reported whose text is not a pair of numbers.
    props_.run_field(kPageUlField, true, 567);
    ASSERT_NO_FATAL_FAILURE(push({{".uno:PageULMargin", "wide"}}));
    props_.run_field(kPageUlField, true, 567);
    EXPECT_TRUE(props_.pairs().empty());
    EXPECT_TRUE(commands().empty());
}

TEST_F(PropsTest, AValueTheViewRefusesIsNeverShown) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "0,0"}}));
    props_.run_field(kSpacingField, false, points_to_twips(12));
    // `true` addresses the second number of the pair: 1000 points are 20000 twips, about 35278
    // hundredths of a millimetre. A refused edit must not replace the pending pair of the accepted
    // one.
    props_.run_field(kSpacingField, true, points_to_twips(1000));  // above the command's range
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_TRUE(failures_[0].starts_with("paragraph.spacing: ")) << failures_[0];
    EXPECT_EQ(props_.pair_value(".uno:ULSpacing"), (Pair{423, 0}));  // the value sent before stays
    // No page margin state was pushed, so this edit is ignored without a failure; the two failures
    // counted at the end come from the spacing and the page size.
    props_.run_field(kPageLrField, false, 0);
    ASSERT_NO_FATAL_FAILURE(
        push({{".uno:AttributePageSize", "21000 x 29700"}, {".uno:AttributePage", "false,0,4"}}));
    // The refusal is known at once, so no request is kept and `shown_page` falls back to the two
    // pushed states: width and height from the first, and from "false,0,4" the orientation
    // followed by the 0 and the 4.
    props_.apply_page_size(PageState{500, 29700, 0, 4, false});  // below the command's range
    EXPECT_FALSE(props_.pending_page());
    EXPECT_EQ(props_.shown_page(), (PageState{21000, 29700, 0, 4, false}));
    EXPECT_EQ(failures_.size(), 2u);
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands paragraph.spacing(423,0)"}));
}

TEST_F(PropsTest, AFailureOfTheViewForgetsEveryPendingValue) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(push({{".uno:ULSpacing", "0,0"},
                                  {".uno:AttributePageSize", "21000 x 29700"},
                                  {".uno:AttributePage", "false,0,4"}}));
    // Must be set before the commands are queued. The view accepts `page.orientation` and the
    // engine fails it later, so the request counts as pending until the notice arrives.
    engine_->fail_next("commands page.orientation", "the page is locked");
    props_.run_field(kSpacingField, false, points_to_twips(12));
    props_.choose_orientation(true);
    EXPECT_TRUE(props_.pending_page());
    ASSERT_TRUE(wait_until([&] { return !notices_.empty(); }));
    // Only the orientation failed, yet the spacing is forgotten too: after a failure the pane
    // shows just what the document reported, here 0,0.
    EXPECT_TRUE(props_.pairs().empty());
    EXPECT_FALSE(props_.pending_page());
    EXPECT_EQ(props_.pair_value(".uno:ULSpacing"), (Pair{0, 0}));
}

TEST_F(PropsTest, OrientationAndPaperChangesRunTheirCommandsAndShowTheRequestUntilReached) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(
        push({{".uno:AttributePageSize", "21000 x 29700"}, {".uno:AttributePage", "false,0,4"}}));
    // Turning the page swaps its sides, 21000 x 29700 becoming 29700 x 21000, and passes the other
    // page values on unchanged.
    props_.choose_orientation(true);
    EXPECT_EQ(props_.shown_page(), (PageState{29700, 21000, 0, 4, true}));
    // Letter is 21590 x 27940 upright. The paper change builds on the pending landscape request,
    // not on the reported portrait page, so the longer side becomes the width.
    props_.paper_menu("Letter");
    EXPECT_EQ(props_.shown_page(), (PageState{27940, 21590, 0, 4, true}));
    props_.paper_menu("Letter");  // already asked for: nothing runs
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands page.orientation(29700,21000,true,0,4)",
                                                    "commands page.size(27940,21590)"}));
    // Each side is one unit off the 29700 x 21000 asked for, which still counts as reached. That
    // settles the orientation request only, so the Letter request stays pending and is what is
    // shown.
    ASSERT_NO_FATAL_FAILURE(
        push({{".uno:AttributePageSize", "29701 x 20999"}, {".uno:AttributePage", "true,0,4"}}));
    EXPECT_EQ(props_.pending_page()->pending.size(), 1u);
    EXPECT_EQ(props_.shown_page(), (PageState{27940, 21590, 0, 4, true}));
    // Again one unit off on both sides. With the last request settled, the page shown is the
    // reported 27939 x 21591 and not the rounded request.
    ASSERT_NO_FATAL_FAILURE(push({{".uno:AttributePageSize", "27939 x 21591"}}));
    EXPECT_FALSE(props_.pending_page());
    EXPECT_EQ(props_.shown_page(), (PageState{27939, 21591, 0, 4, true}));
}

// "false,0" lacks its third value. The page is read from both states together, so a readable size
// alone is not enough to change the orientation or the paper.
TEST_F(PropsTest, AnUnreadablePageStateMakesPageChangesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(
        push({{".uno:AttributePageSize", "21000 x 29700"}, {".uno:AttributePage", "false,0"}}));
    props_.choose_orientation(true);
    props_.paper_menu("A3");
    EXPECT_FALSE(props_.shown_page());
    EXPECT_TRUE(commands().empty());
}

TEST_F(PropsTest, AnImageKeepsItsAspectRatioAndItsCurrentSizeRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(bind());
    ASSERT_NO_FATAL_FAILURE(push({{".uno:Size", "10000 x 5000"}}));
    // The reported 10000 x 5000 is 10 cm by 5 cm. A width of 5 cm is 2834.6 twips, sent as 2835,
    // and the height follows at half of that, 1417.
    props_.image_size(false, 5);
    // Compared with the reported width of 10 cm, not with the 5 cm just asked for, so no second
    // command is sent.
    props_.image_size(false, 10);
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands image.size(2835,1417)"}));
}

TEST_F(PropsTest, AStyleResultForAnEarlierViewIsDroppedSilentlyAndAFontFailureIsEmitted) {
    ASSERT_NO_FATAL_FAILURE(bind());
    const auto key = *props_.view_key();
    // `key + 1` stands for a view that is not the bound one. A failure and a list that carry it
    // are both ignored, so a late reply cannot overwrite the current styles.
    props_.apply_style_list(key + 1, vorn::fail(vorn::ErrorKind::Other, "the worker is gone"));
    props_.apply_style_list(key + 1, vorn_lok::view::off::StyleLists{{"Old"}, {}, {}});
    EXPECT_EQ(props_.styles().paragraph, (std::vector<std::string>{"Standard"}));
    EXPECT_TRUE(failures_.empty());
    // With the current key the failure is emitted, but the list read earlier stays in use. The
    // font list takes no key, as it is not read again for another view.
    props_.apply_style_list(key, vorn::fail(vorn::ErrorKind::Other, "the reply reader stopped"));
    props_.apply_font_list(vorn::fail(vorn::ErrorKind::Other, "the reply reader stopped"));
    EXPECT_EQ(failures_, (std::vector<std::string>{"the style list is unreadable: the reply reader stopped",
                                                   "the font list is unreadable: the reply reader stopped"}));
    EXPECT_EQ(props_.styles().paragraph, (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(props_.fonts(), (std::vector<std::string>{"DejaVu Sans"}));
}

TEST_F(PropsTest, ACreatedStyleRereadsTheListsOnceTheViewRanItsQueuedInput) {
    ASSERT_NO_FATAL_FAILURE(bind());
    props_.new_style_family = "1";
    props_.style_created();
    EXPECT_FALSE(props_.new_style_family);
    // The bold state is incidental: the push gives the view something to apply, and "Heading", the
    // third scripted reply, then proves that the lists were read again.
    ASSERT_NO_FATAL_FAILURE(push({{".uno:Bold", "true"}}));
    ASSERT_TRUE(wait_until([&] { return props_.styles().paragraph == std::vector<std::string>{"Heading"}; }));
}

TEST_F(PropsTest, TheSidePaneControlsReadTheirStateFromThePaneAndRunThroughIt) {
    ASSERT_NO_FATAL_FAILURE(bind());
    vorn_office::panel::CommandToggle bold(props_, "format.bold", {std::nullopt, "B"}, std::nullopt,
                                           std::nullopt);
    ASSERT_NO_FATAL_FAILURE(push({{".uno:Bold", "true"}}));
    bold.refresh();
    EXPECT_TRUE(bold.toggle()->selected());
    // Emitting the signal stands in for a click. The command carries no on or off argument, so the
    // `false` does not appear in what is sent.
    Q_EMIT bold.toggle()->toggled(false);
    EXPECT_EQ(commands(), (std::vector<std::string>{"commands format.bold()"}));
}

}  // namespace
