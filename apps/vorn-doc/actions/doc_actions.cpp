/*
 * Routes the window's action names to the work they start. Names are declared, two keys are bound
 * to them, and one listener per window action on the root widget hands its name to a single
 * dispatcher. The dispatcher searches a table of plain commands first, then a chain of comparisons
 * that opens dialogs, starts flows or changes the window entity. Its bool result goes back through
 * the listener and decides whether the action is taken or travels on.
 */
#include "vorn-doc/actions/doc_actions.hpp"

#include <QPointer>

#include <string>

#include "vorn-doc/actions/back_navigation.hpp"
#include "vorn-doc/actions/command_runner.hpp"
#include "vorn-doc/compare/compare.hpp"
#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-doc/merge/merge.hpp"
#include "vorn-doc/merge/merge_flows.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-doc/output/output_flow.hpp"
#include "vorn-doc/refs/dialog_reads.hpp"
#include "vorn-office/find/finder.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-ui/commands/actions.hpp"

namespace vorn_doc::actions {

namespace qa = vorn_qt::actions;

namespace {

// The actions that only run their command, with no arguments.
struct FixedCommand {
    std::string_view action;
    std::string_view command;
};
// Searched before the comparison chain in run_doc_action, so an action listed here never reaches
// that chain. For example, kInsertPageBreak runs "page.break" and returns.
constexpr FixedCommand kFixedCommands[] = {
    {kInsertPageBreak, "page.break"},  {kInsertPageNumber, "field.page"},  {kInsertPageCount, "field.pages"},
    {kUpdateContents, "index.update"}, {kInsertFootnote, "note.footnote"}, {kInsertEndnote, "note.endnote"},
    {kTrackChanges, "track.toggle"},   {kAcceptAll, "track.accept_all"},   {kRejectAll, "track.reject_all"},
};

}  // namespace

void declare_doc_actions() {
    vorn_ui::commands::declare_actions();
    for (std::string_view action : kDocActions)
        if (!qa::is_declared(action)) qa::declare(action);
    // kFindReplace is not in kDocActions, so the loop misses it, yet bind_doc_keys binds a key to
    // it.
    if (!qa::is_declared(kFindReplace)) qa::declare(kFindReplace);
}

void bind_doc_keys() {
    declare_doc_actions();
    qa::keymap().bind("secondary-f", kFindReplace, "office");
    qa::keymap().bind("secondary-[", kGoBack, "office");
}

void wire_doc_actions(QWidget* root, docs::Docs& docs) {
    declare_doc_actions();
    // The listeners sit on the root widget and can outlive the entity; the QPointer turns null
    // when the entity is destroyed.
    QPointer<docs::Docs> weak(&docs);
    for (std::string_view action : kWindowActions) {
        qa::on_action(
            root, action,
            [weak, name = std::string(action)] {
                // The entity gone, the action is dropped; an action without its handler yet travels on.
                return !weak || run_doc_action(*weak, name);
            },
            qa::Phase::Bubble);
    }
}

// True means the name was matched, not that the work succeeded: kCompareWith with no open document
// only shows a warning and still returns true.
bool run_doc_action(docs::Docs& docs, std::string_view action) {
    for (const FixedCommand& fixed : kFixedCommands) {
        if (fixed.action != action) continue;
        run_doc_command(docs, fixed.command, {});
        return true;
    }
    if (action == kInsertTable) {
        insert::open_table_dialog(docs);
    } else if (action == kInsertSectionBreak) {
        insert::open_section_dialog(docs);
    } else if (action == kInsertImage) {
        insert_image(docs);
    } else if (action == kInsertContents) {
        insert::insert_contents(docs);
    } else if (action == kInsertBookmark) {
        refs::insert_bookmark(docs);
    } else if (action == kInsertLink) {
        insert::open_link_dialog(docs);
    } else if (action == kInsertReference) {
        refs::insert_reference(docs);
    } else if (action == kInsertCaption) {
        insert::insert_caption(docs);
    } else if (action == kInsertFormula) {
        refs::insert_formula(docs);
    } else if (action == kInsertComment) {
        insert::open_ask_dialog(docs, docs::AskComment{}, "");
    } else if (action == kShowReview) {
        // A toggle between two of three panes: Review goes back to Properties, while Properties
        // and MailMerge both go to Review.
        docs.side_pane =
            docs.side_pane == docs::SidePane::Review ? docs::SidePane::Properties : docs::SidePane::Review;
        docs.notify();
    } else if (action == kToggleNavigator) {
        docs.navigator_shown = !docs.navigator_shown;
        docs.notify();
    } else if (action == kMailMerge) {
        // Not a toggle: running it again leaves the merge pane in place.
        docs.side_pane = docs::SidePane::MailMerge;
        docs.notify();
        // With data loaded the pane is only shown; without, the merge starts with the data file.
        if (!merge::merge_of(docs).source) merge::start_mail_merge(docs);
    } else if (action == kFindReplace) {
        vorn_office::find::show_finder(docs);
    } else if (action == kCompareWith) {
        compare::compare_with(docs);
    } else if (action == kExport) {
        // output::kExport selects the dialog's mode; the unqualified kExport compared above is the
        // action name.
        output::open_output_dialog(docs, output::kExport);
    } else if (action == kPrint) {
        output::open_output_dialog(docs, output::kPrint);
    } else if (action == kGoBack) {
        go_back(docs);
    } else {
        return false;
    }
    return true;
}

}  // namespace vorn_doc::actions
