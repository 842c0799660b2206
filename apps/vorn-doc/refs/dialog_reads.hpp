#pragma once
// The reads that come before three insert dialogs: the formula dialog edits the selected formula, the
// bookmark dialog refuses names already taken and the cross-reference dialog lists the bookmarks. Each
// asks the engine off the UI thread and opens its dialog when the answer comes back, unless the answer
// has lapsed meanwhile: another active tab, a newer read, an open dialog or an office prompt drop it with
// an info line.
//
//   insert_bookmark(docs);   // later: the ask dialog with the document's bookmark names as taken
#include <cstdint>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::refs {

// What a read asks for and which dialog its answer opens.
enum class DialogRead : std::uint8_t { Formula, Bookmark, Reference };

// `doc::InsertFormula`: reads ".uno:Formula".
void insert_formula(docs::Docs& docs);
// `doc::InsertBookmark`: reads ".uno:Bookmarks".
void insert_bookmark(docs::Docs& docs);
// `doc::InsertReference`: reads ".uno:Bookmarks".
void insert_reference(docs::Docs& docs);

// The answer's return to the window: the lapse checks, then the dialog, a warning or the engine error.
void receive_dialog_read(docs::Docs& docs, DialogRead read, std::uint64_t generation, std::uint64_t tab_id,
                         const vorn::Result<std::string>& answer);

}  // namespace vorn_doc::refs
