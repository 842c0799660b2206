#pragma once
// The window's flows behind the mail merge pane: choosing the data file, the template check, typing a
// field into the template, the record preview and the generation of the files.
//
//   start_mail_merge(docs);                       // file panel, then the pane shows the data
//   if (auto tab = merge_template(docs)) ...      // none: the toast "doc.merge.gone" was shown
#include <cstdint>
#include <optional>
#include <string>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/merge/source.hpp"

namespace vorn_doc::merge {

// Asks for the data file and hands what it reads to the pane, with the tab active now as the template.
// Refused with no active tab and on a record preview.
void start_mail_merge(docs::Docs& docs);

// The pane's template tab while the window still has it; otherwise the toast "doc.merge.gone" and none.
std::optional<std::uint64_t> merge_template(docs::Docs& docs);

// Types "«name»" at the template's cursor.
void insert_merge_field(docs::Docs& docs, const std::string& name);

// A preview tab of the pane's record, filled from a copy of the data taken when the pane was drawn.
void preview_merge_record(docs::Docs& docs, const MergeSource& source, std::uint64_t record);

// Asks for the output folder, then writes one file per record there.
void generate_merge(docs::Docs& docs, const MergeSource& source, bool pdf);

}  // namespace vorn_doc::merge
