#pragma once
// A caption built from its pieces, for an engine whose caption command only opens a dialog of its own: a
// new paragraph below the selected object (or the cursor's paragraph) holding "{category} ", a number-range
// field counting the category, and ": {text}". The engine numbers the field, so "Figure 1" reads back as
// the category, a space and the field's number.
#include <string_view>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::insert {

// Runs the pieces' table commands on the active tab through the command runner, in order.
void insert_caption_field(docs::Docs& docs, std::string_view category, std::string_view text);

}  // namespace vorn_doc::insert
