// The window's small callbacks over scripted views: the comparison's tab name and pane, merge fields, the
// context menu's clipboard entries and the dialog-read generation.
#include "vorn-office/callbacks/window_callbacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vorn-office/tests/scripted_tabs.hpp"

using namespace vorn_office;
using namespace vorn_office::callbacks;
using vorn_lok::view::LokView;
using vorn_qt::testing::logged;

namespace {

class WindowCallbacks : public vorn_office::testing::ScriptedTabs {
  protected:
    void SetUp() override {
        ScriptedTabs::SetUp();
        add_tab(4).display_name = "Report.docx";
        host_->office().active_tab = 4;
        engine_ = engines_[4];
    }
    DocumentTab& tab() { return ScriptedTabs::tab(4); }
    // Whether the view's lane sent this request.
    bool sent(const std::string& line) {
        return wait_until([&] { return std::ranges::count(engine_->calls(), line) > 0; });
    }

    std::shared_ptr<vorn_lok::view::testing::ScriptedEngine> engine_;
};

TEST_F(WindowCallbacks, AComparisonNamesItsTabAndShowsTheReviewPane) {
    RightPane pane = RightPane::Properties;
    comparison_result(*host_, {"Report.docx", "file:///tmp/other.docx", 4}, pane);
    EXPECT_EQ(tab().display_name, "Report.docx compared");
    EXPECT_EQ(pane, RightPane::Review);
    EXPECT_TRUE(sent("commands doc.compare(file:///tmp/other.docx,true)"));

    // A tab that closed before its view was ready: nothing changes.
    pane = RightPane::MailMerge;
    comparison_result(*host_, {"Other.docx", "file:///tmp/x.docx", 9}, pane);
    EXPECT_EQ(pane, RightPane::MailMerge);
    EXPECT_EQ(tab().display_name, "Report.docx compared");
}

TEST_F(WindowCallbacks, ARefusedComparisonKeepsTheNewNameAndThePane) {
    RightPane pane = RightPane::Properties;
    // A blank text argument does not fit the command: the view refuses it at once.
    comparison_result(*host_, {"Report.docx", " ", 4}, pane);
    EXPECT_EQ(tab().display_name, "Report.docx compared");
    EXPECT_EQ(pane, RightPane::Properties);
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_FALSE(host_->toasts().back().message.isEmpty());
}

TEST_F(WindowCallbacks, AMergeFieldIsTypedBetweenGuillemets) {
    insert_merge_field(*tab().view, "Name");
    EXPECT_EQ(tab().view->last_editing_input, tab().view->inputs_queued);
    EXPECT_TRUE(sent("text 0 «Name»"));
}

TEST_F(WindowCallbacks, CopyLeavesTheEditingNumberAndCutAndPasteRaiseIt) {
    LokView& view = *tab().view;
    struct Case {
        ClipboardEntry entry;
        bool edits;
    };
    for (const Case& c : {Case{ClipboardEntry::Copy, false}, Case{ClipboardEntry::Cut, true},
                          Case{ClipboardEntry::Paste, true}}) {
        const auto before = view.last_editing_input;
        const auto queued = view.inputs_queued;
        run_clipboard_entry(*host_, c.entry);
        EXPECT_EQ(view.inputs_queued, queued + 1);
        EXPECT_EQ(view.last_editing_input != before, c.edits) << static_cast<int>(c.entry);
    }
    host_->office().active_tab.reset();
    run_clipboard_entry(*host_, ClipboardEntry::Paste);
    EXPECT_EQ(logged("doc: Paste with no document", "vorn_doc::menu").size(), 1u);
}

TEST_F(WindowCallbacks, TheDialogReadGenerationMovesWithDialogKindsAndTheActiveTab) {
    DialogReads reads;
    const dialogs::OfficeDialog none;
    observe_dialogs(reads, kNoOwnDialog, none, 4);
    const auto start = reads.generation;
    observe_dialogs(reads, kNoOwnDialog, none, 4);  // a redraw with no change
    EXPECT_EQ(reads.generation, start);
    observe_dialogs(reads, kNoOwnDialog, none, 5);  // another active tab
    EXPECT_EQ(reads.generation, start + 1);
    observe_dialogs(reads, kNoOwnDialog, dialogs::Unsaved{4, CloseScope::Tab}, 5);
    EXPECT_EQ(reads.generation, start + 2);
    // Another unsaved-changes dialog, for another tab: the kind is the same.
    observe_dialogs(reads, kNoOwnDialog, dialogs::Unsaved{5, CloseScope::Window}, 5);
    EXPECT_EQ(reads.generation, start + 2);
    observe_dialogs(reads, 2, dialogs::Unsaved{5, CloseScope::Window}, 5);
    EXPECT_EQ(reads.generation, start + 3);
}

}  // namespace
