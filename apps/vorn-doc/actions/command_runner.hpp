#pragma once
// The window's one road from a user's choice to an engine command on the active tab, and where a command's
// immediate failure becomes a toast. Nothing here waits for the engine: the view queues the command and its
// answer comes back through the view.
//
//   run_doc_command(docs, "page.break", {});       // "No open document" without a tab
//   insert_table(docs, 2.5, 2);                    // "table.insert" with "3", "2"
//   run_context_command(docs, ContextPick::Merge);
#include <span>
#include <string>
#include <string_view>

#include "vorn-doc/actions/context_pick.hpp"
#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::actions {

// Runs a command-table id with its argument texts on the active tab's view. Without an active tab the
// warning "command.blocked.no_document"; a refusal of the table or the view is the error toast
// "office.error.engine" with the refusal's own words.
void run_doc_command(docs::Docs& docs, std::string_view id, std::span<const std::string> args);

// The table dialog's insert: the dialog closes whatever follows; the counts are rounded half away from zero.
void insert_table(docs::Docs& docs, double columns, double rows);

// Asks for one image file, then inserts it by its file URL; a cancel only logs.
void insert_image(docs::Docs& docs);

// A pick of the document's context menu: clipboard picks go to the view's own input, dialog picks open their
// dialog, the others run their table command.
void run_context_command(docs::Docs& docs, ContextPick pick);

}  // namespace vorn_doc::actions
