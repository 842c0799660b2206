// The window's command runner, context picks, back navigation and actions over document views whose
// engines are scripted: what each choice queues on the view, and what the user sees when it cannot run.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/actions/back_navigation.hpp"
#include "vorn-doc/actions/command_args.hpp"
#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_doc::actions {
namespace {

namespace capture_log = vorn_platform::logging::capture_log;
using vorn_lok::view::testing::ScriptedEngine;
using vorn_office::DocumentTab;

// The two huge values lie outside the signed 64-bit range and come back as its ends. The case that
// is not a number pins "0", as a plain cast of it would be undefined.
TEST(CommandArgs, WritesWholeNumbersRoundedHalfAwayFromZero) {
    struct Case {
        double value;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{2, "2"}, Case{2.5, "3"}, Case{2.49, "2"}, Case{-2.5, "-3"}, Case{0.4, "0"}, Case{nan, "0"},
          Case{1e300, "9223372036854775807"}, Case{-1e300, "-9223372036854775808"}})
        EXPECT_EQ(whole_number_text(c.value), c.text) << c.value;
    EXPECT_EQ(bool_text(true), "true");
    EXPECT_EQ(bool_text(false), "false");
}

TEST(CommandArgs, ConvertsLengthsToTwipsWithinTheSigned32BitRange) {
    // A point is 20 twips, so 12.5 * 20 = 250.
    EXPECT_EQ(points_to_twips(12.5), 250);
    // An inch is 1440 twips or 2.54 cm, so 2 * 1440 / 2.54 = 1133.86, which rounds up to 1134.
    EXPECT_EQ(centimetres_to_twips(2), 1134);
    EXPECT_EQ(points_to_twips(0.025), 1);    // 0.5 twips: away from zero
    EXPECT_EQ(points_to_twips(-0.025), -1);  // and so on the negative side
    EXPECT_EQ(points_to_twips(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(centimetres_to_twips(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(twips(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(twips(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

// A bound window entity whose tabs each have a view over their own scripted engine.
class DocsOverScriptedViews : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        capture_log::capture("info");
        // Drops what earlier tests logged, so that logged() sees the records of this test alone.
        capture_log::clear();
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app({}, {}));
        window_ = std::make_unique<QWidget>();
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
        // Counts change notices, so that a test can tell whether a call notified by comparing the
        // count before and after.
        QObject::connect(docs_.get(), &docs::Docs::changed, [this] { ++notified_; });
    }
    void TearDown() override {
        // The panel replies that tests install capture their local variables by reference. Those
        // are gone by now, so the reply must be taken out first.
        vorn_office::close::set_open_panel({});
        docs_.reset();
        window_.reset();
        advance(std::chrono::milliseconds(0));  // the views go through the event loop
        KitTest::TearDown();
    }

    // Adds a tab without opening a file. The engine is shared between the view and engines_, so a
    // test can still hold it or read its calls. By default each new tab becomes the active one:
    // after adding 1 and then 2, tab 2 is active.
    DocumentTab& add_tab(std::uint64_t id, bool active = true) {
        DocumentTab tab;
        tab.id = id;
        auto engine = std::make_shared<ScriptedEngine>();
        tab.view = vorn_office::make_view_handle(
            new vorn_lok::view::LokView(engine, vorn_lok::view::DocumentInfo{12000, 40000, {}}));
        engines_[id] = engine;
        docs_->office().tabs.push_back(std::move(tab));
        if (active) docs_->office().active_tab = id;
        return docs_->office().tabs.back();
    }
    vorn_lok::view::LokView& view(std::uint64_t id) {
        // Dereferences the lookup without a check, so the id must be one given to add_tab.
        return *vorn_office::find_tab(docs_->office(), id)->view;
    }
    bool settled(std::uint64_t id) {
        return wait_until([&] { return view(id).inputs_applied == view(id).inputs_queued; });
    }
    // The requests the tab's view sent, revision reads left out, once it has run every input.
    std::vector<std::string> sent(std::uint64_t id) {
        // Waits first, because the engine's list is complete only after the view has run its
        // queue. This is an EXPECT since an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(settled(id));
        auto calls = engines_[id]->calls();
        std::erase(calls, "revision");
        return calls;
    }
    // Each text starts with the number of the toast's kind: "2 " is a warning and "3 " an error. A
    // toast without a kind gets 0.
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const auto& entry : toaster_->toasts())
            texts.push_back(fmt::format(
                "{} {}", static_cast<int>(entry.toast.kind.value_or(vorn_widgets::feedback::MessageKind{})),
                entry.toast.message.toStdString()));
        return texts;
    }
    bool logged(std::string_view target, std::string_view message) const {
        // Both the target and the whole message must match; a part of the message is not enough.
        for (const auto& r : capture_log::records())
            if (r.target == target && r.message == message) return true;
        return false;
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    std::map<std::uint64_t, std::shared_ptr<ScriptedEngine>> engines_;
    int notified_ = 0;
};

TEST_F(DocsOverScriptedViews, ACommandWithoutAnOpenDocumentIsRefusedWithAWarning) {
    // A dialog is open beforehand to show that the insert closes it even when the command is then
    // refused.
    docs_->dialog = docs::dialog::Table{};
    insert_table(*docs_, 3, 3);
    EXPECT_EQ(docs_->dialog.index(), docs::kNoDialog);
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"2 No open document"});
    // The runner logs "doc: runs" only with an active tab, so a refused command must leave no such
    // record.
    for (const auto& r : capture_log::records())
        EXPECT_FALSE(r.message.starts_with("doc: runs")) << r.message;
}

TEST_F(DocsOverScriptedViews, TheTableInsertRoundsItsCountsAndTheTableRefusesTooManyColumns) {
    add_tab(1);
    insert_table(*docs_, 2.5, 2.4);
    insert_table(*docs_, 99, 999);
    insert_table(*docs_, 100, 2);
    // 2.5 columns become 3 and 2.4 rows become 2. 99 columns are still accepted while 100 are
    // refused before the engine is asked, so three inserts give two requests and one error toast
    // that names the 100.
    EXPECT_EQ(sent(1),
              (std::vector<std::string>{"commands table.insert(3,2)", "commands table.insert(99,999)"}));
    ASSERT_EQ(toast_texts().size(), 1u);
    EXPECT_TRUE(toast_texts()[0].starts_with("3 ")) << toast_texts()[0];
    EXPECT_NE(toast_texts()[0].find("100"), std::string::npos) << toast_texts()[0];
    EXPECT_TRUE(logged("vorn_doc::insert", "doc: runs table.insert"));
}

TEST_F(DocsOverScriptedViews, ContextPicksQueueTheirCommandsAndTheClipboardInputs) {
    add_tab(1);
    // Both splits run the same command with two parts; the second argument tells them apart, true
    // for rows and false for columns.
    for (ContextPick pick : {ContextPick::SplitRows, ContextPick::SplitColumns, ContextPick::ColumnLeft,
                             ContextPick::Inline, ContextPick::Backward})
        run_context_command(*docs_, pick);
    EXPECT_EQ(sent(1),
              (std::vector<std::string>{"commands table.split(2,true)", "commands table.split(2,false)",
                                        "commands table.column_left()", "commands image.anchor_as_char()",
                                        "commands image.backward()"}));
    EXPECT_TRUE(logged("vorn_doc::menu", "doc: the menu picks SplitRows"));

    // A copy with nothing selected still goes to the view: the engine decides what it takes.
    const auto queued = view(1).inputs_queued;
    run_context_command(*docs_, ContextPick::Copy);
    run_context_command(*docs_, ContextPick::Cut);
    // The count rises as soon as an input is queued, so no wait is needed. The starting value was
    // read after sent() had let the queue run out.
    EXPECT_EQ(view(1).inputs_queued, queued + 2);
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(DocsOverScriptedViews, TheLinkAndCommentPicksOpenTheirDialogsEvenWithoutADocument) {
    run_context_command(*docs_, ContextPick::Link);
    EXPECT_TRUE(std::holds_alternative<docs::dialog::Link>(docs_->dialog));
    // The window holds one dialog at a time, so the comment question takes the place of the link
    // dialog opened above.
    run_context_command(*docs_, ContextPick::Comment);
    const auto* ask = std::get_if<docs::dialog::Ask>(&docs_->dialog);
    ASSERT_TRUE(ask);
    EXPECT_TRUE(std::holds_alternative<docs::AskComment>(ask->kind));
    EXPECT_TRUE(toast_texts().empty());
}

// The two kinds of pick differ without a tab: a clipboard pick leaves just a log line, while a
// table command such as Merge goes through the command gate and shows the warning.
TEST_F(DocsOverScriptedViews, AClipboardPickWithoutADocumentOnlyLogs) {
    run_context_command(*docs_, ContextPick::Paste);
    EXPECT_TRUE(toast_texts().empty());
    EXPECT_TRUE(logged("vorn_doc::menu", "doc: Paste with no document"));
    run_context_command(*docs_, ContextPick::Merge);
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"2 No open document"});
}

TEST_F(DocsOverScriptedViews, TheImageInsertTakesTheChosenFileAsAnEncodedUrl) {
    add_tab(1);
    std::variant<std::vector<std::filesystem::path>, std::string> answer =
        std::vector<std::filesystem::path>{"/tmp/my pictures/été.png"};
    // Captures the answer by reference, so assigning a new value below changes what the next panel
    // replies. The reply comes within the call, so the results can be checked right after
    // insert_image.
    vorn_office::close::set_open_panel([&answer](auto&, bool folder_mode, auto reply) {
        EXPECT_FALSE(folder_mode);
        reply(answer);
    });
    insert_image(*docs_);
    // The space becomes %20 and each é its two UTF-8 bytes, %C3%A9, while the slashes stay as they
    // are.
    EXPECT_EQ(sent(1),
              std::vector<std::string>{"commands image.insert(file:///tmp/my%20pictures/%C3%A9t%C3%A9.png)"});

    // An empty list of paths stands for a cancelled panel: logged, but not shown to the user.
    answer = std::vector<std::filesystem::path>{};
    insert_image(*docs_);
    EXPECT_TRUE(toast_texts().empty());
    EXPECT_TRUE(logged("vorn_office::close", "office: the file panel was cancelled"));

    // A string in place of paths is a failure. The user sees the general text and the reason goes
    // to the log.
    answer = std::string("no portal");
    insert_image(*docs_);
    EXPECT_EQ(toast_texts(),
              std::vector<std::string>{"3 The file chooser did not open, so nothing was written. "
                                       "Try again; the details are in the log."});
    EXPECT_TRUE(logged("vorn_office", "vorn-doc: the file panel failed: no portal"));
    // Still the one request of the first round: neither the cancel nor the failure reached the
    // engine.
    EXPECT_EQ(sent(1).size(), 1u);
}

TEST_F(DocsOverScriptedViews, GoingBackWithAnEmptyStackDoesNothing) {
    add_tab(1);
    const int before = notified_;
    go_back(*docs_);
    // An empty stack ends the call before any notice, so the window is not told of a change that
    // did not happen.
    EXPECT_EQ(notified_, before);
    EXPECT_TRUE(toast_texts().empty());
    EXPECT_TRUE(sent(1).empty());
}

TEST_F(DocsOverScriptedViews, ATabWithoutAReportedCursorRecordsNoPlace) {
    add_tab(1);
    // The new view has no cursor until a test sets one, so there is no position to record.
    push_back_position(*docs_);
    EXPECT_TRUE(docs_->back.empty());
}

TEST_F(DocsOverScriptedViews, ASecondJumpBeforeTheFirstReachedTheEngineRecordsTheFirstTarget) {
    add_tab(1);
    view(1).cursor = docs::Position{100, 200, 10, 280};
    const docs::Position first{5000, 9000, 10, 280};
    // While the engine is held, the jump's click stays unapplied. The second push therefore sees
    // fewer applied inputs than the jump had queued, and records 5000, 9000 instead of the view's
    // 100, 200.
    engines_[1]->hold();
    push_back_position(*docs_);
    jump_to_position(*docs_, first);
    push_back_position(*docs_);  // the view's cursor is still the old place
    engines_[1]->release();
    ASSERT_EQ(docs_->back.size(), 2u);
    EXPECT_EQ(docs_->back[0].position, (docs::Position{100, 200, 10, 280}));
    EXPECT_EQ(docs_->back[1].position, first);
}

TEST_F(DocsOverScriptedViews, APlaceRecordedAfterTypingIsTheCursorAfterTheTyping) {
    add_tab(1);
    view(1).cursor = docs::Position{100, 200, 10, 280};
    push_back_position(*docs_);
    jump_to_position(*docs_, docs::Position{5000, 9000, 10, 280});
    view(1).type_text("abc");
    // With the queue run out and an edit made since the jump, neither reason to use the jump's
    // target holds any more. The next push must take the view's own cursor, 5600 rather than 5000.
    ASSERT_TRUE(settled(1));
    view(1).cursor = docs::Position{5600, 9000, 10, 280};
    push_back_position(*docs_);
    ASSERT_EQ(docs_->back.size(), 2u);
    EXPECT_EQ(docs_->back[1].position, (docs::Position{5600, 9000, 10, 280}));
}

TEST_F(DocsOverScriptedViews, GoingBackSwitchesToTheTabAndClicksAtThePlace) {
    add_tab(1);
    add_tab(2);
    // Tab 2 is active at this point because it was added last, so going back has to switch tabs as
    // well as move the cursor.
    docs_->back.push_back({1, docs::Position{0, 1000, 10, 280}});
    go_back(*docs_);
    EXPECT_EQ(docs_->office().active_tab, 1u);
    EXPECT_TRUE(docs_->back.empty());
    ASSERT_TRUE(docs_->jump);
    EXPECT_EQ(docs_->jump->tab_id, 1u);
    const auto calls = sent(1);
    // Must hold before the next line, where size() - 2 would wrap around on a shorter list.
    ASSERT_GE(calls.size(), 2u);
    // The click lands halfway down the place's height: 1000 + 280 / 2 = 1140.
    EXPECT_TRUE(calls[calls.size() - 2].starts_with("mouse 0 0 1140 ")) << calls[calls.size() - 2];
    EXPECT_TRUE(calls.back().starts_with("mouse 1 0 1140 ")) << calls.back();
    EXPECT_TRUE(sent(2).empty());
    EXPECT_TRUE(logged("vorn_doc::navigate", "doc: back to tab 1"));
}

TEST_F(DocsOverScriptedViews, APlaceInAClosedTabIsDroppedWithAWarningAndTheNextBackUsesTheOlderOne) {
    add_tab(1);
    docs_->back.push_back({1, docs::Position{0, 500, 10, 280}});
    docs_->back.push_back({9, docs::Position{0, 700, 10, 280}});
    // The newest entry names tab 9, which does not exist. One call uses up one entry, so the older
    // place in tab 1 is reached by the second call and not by the first.
    go_back(*docs_);
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"2 That document is closed."});
    EXPECT_EQ(docs_->back.size(), 1u);
    go_back(*docs_);
    EXPECT_TRUE(docs_->back.empty());
    EXPECT_EQ(docs_->jump->target, (docs::Position{0, 500, 10, 280}));
}

// The actions as the window's root hears them, dispatched from a widget inside it.
class WiredWindow : public DocsOverScriptedViews {
  protected:
    // The actions are wired to the window and sent from a child widget, so each test also covers
    // the way from the inner widget up to the root.
    void SetUp() override {
        DocsOverScriptedViews::SetUp();
        inner_ = new QWidget(window_.get());
        wire_doc_actions(window_.get(), *docs_);
    }
    bool dispatch(std::string_view action) { return vorn_qt::actions::dispatch(inner_, action); }
    QWidget* inner_ = nullptr;
};

TEST_F(WiredWindow, TheReviewActionSwitchesBetweenReviewAndProperties) {
    using docs::SidePane;
    EXPECT_TRUE(dispatch(kShowReview));
    EXPECT_EQ(docs_->side_pane, SidePane::Review);
    dispatch(kShowReview);
    EXPECT_EQ(docs_->side_pane, SidePane::Properties);
    dispatch(kMailMerge);
    EXPECT_EQ(docs_->side_pane, SidePane::MailMerge);
    // From another pane the action goes to Review; it returns to Properties only when Review is
    // already showing.
    dispatch(kShowReview);
    EXPECT_EQ(docs_->side_pane, SidePane::Review);
}

TEST_F(WiredWindow, MailMergeShowsItsPaneAndAsksForDataOnlyWhileThePaneHasNone) {
    int asked = 0;
    vorn_office::close::set_open_panel([&](auto&, bool folder_mode, auto reply) {
        EXPECT_FALSE(folder_mode);
        ++asked;
        reply(std::vector<std::filesystem::path>{});
    });
    // No document: the pane shows, the merge stops with the warning.
    EXPECT_TRUE(dispatch(kMailMerge));
    EXPECT_EQ(docs_->side_pane, docs::SidePane::MailMerge);
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"2 No open document"});
    EXPECT_EQ(asked, 0);

    add_tab(1);
    dispatch(kMailMerge);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(logged("vorn_office::close", "office: the file panel was cancelled"));

    // With a source in place the merge has its data. The pane is moved away first, so that the
    // check shows the action bringing it back without asking again.
    merge::merge_of(*docs_).source = merge::MergeSource{{"Name"}, {{"Ada"}}, "people.csv"};
    docs_->side_pane = docs::SidePane::Properties;
    dispatch(kMailMerge);
    EXPECT_EQ(docs_->side_pane, docs::SidePane::MailMerge);
    EXPECT_EQ(asked, 1);
}

TEST_F(WiredWindow, TheNavigatorActionTwiceLeavesTheNavigatorAsItWas) {
    // Compared with the starting value, so the test does not depend on whether the navigator is
    // shown at first.
    const bool shown = docs_->navigator_shown;
    dispatch(kToggleNavigator);
    EXPECT_NE(docs_->navigator_shown, shown);
    dispatch(kToggleNavigator);
    EXPECT_EQ(docs_->navigator_shown, shown);
}

TEST_F(WiredWindow, TheTableActionReplacesAnOpenDialogWithATwoByTwoTable) {
    // An open link dialog shows that the table action replaces what is there.
    docs_->dialog = docs::dialog::Link{};
    const int before = notified_;
    dispatch(kInsertTable);
    const auto* table = std::get_if<docs::dialog::Table>(&docs_->dialog);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns, 2);
    EXPECT_EQ(table->rows, 2);
    EXPECT_GT(notified_, before);
    dispatch(kInsertSectionBreak);
    EXPECT_TRUE(std::holds_alternative<docs::dialog::Section>(docs_->dialog));
}

TEST_F(WiredWindow, CommandActionsRunTheirCommandOrAreRefusedWithoutADocument) {
    dispatch(kInsertPageBreak);
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"2 No open document"});
    add_tab(1);
    for (auto action : {kInsertPageBreak, kInsertFootnote, kTrackChanges, kAcceptAll}) dispatch(action);
    // The first page break, sent before there was a tab, is not made up for later: the list starts
    // with the one dispatched after add_tab.
    EXPECT_EQ(sent(1), (std::vector<std::string>{"commands page.break()", "commands note.footnote()",
                                                 "commands track.toggle()", "commands track.accept_all()"}));
}

TEST_F(WiredWindow, TheBackKeyInTheOfficeContextReturnsToTheLastPlace) {
    bind_doc_keys();
    // The binding applies in the "office" context, which is set on the window while the key is
    // pressed in its child. The context must therefore be found by walking up the parents.
    vorn_qt::actions::set_key_context(window_.get(), "office");
    add_tab(1);
    docs_->back.push_back({1, docs::Position{0, 1000, 10, 280}});
    auto key = vorn_qt::actions::parse_keystroke("secondary-[");
    ASSERT_TRUE(key) << key.error().message;
    EXPECT_TRUE(vorn_qt::actions::Dispatcher::install().press(inner_, *key));
    EXPECT_TRUE(docs_->back.empty());
    EXPECT_TRUE(logged("vorn_doc::navigate", "doc: back to tab 1"));
}

TEST_F(WiredWindow, AnActionAfterTheWindowEntityWentIsDropped) {
    // The wiring stays on the window after the entity is gone. The action still counts as handled,
    // but it must do nothing and show nothing.
    docs_.reset();
    EXPECT_TRUE(dispatch(kInsertPageBreak));
    EXPECT_TRUE(toast_texts().empty());
}

}  // namespace
}  // namespace vorn_doc::actions
