#pragma once
// Comparing the active document with another file. Neither is touched: an ODF copy of the document opens in
// a new tab, and the engine compares that copy with the other file, so the differences show there as
// tracked changes.
//
//   compare_with(docs);   // doc::CompareWith: the open panel, then compare_documents
#include <cstdint>
#include <filesystem>
#include <string>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::compare {

void compare_with(docs::Docs& docs);

// Snapshot of the tab as "compared.odt" in the next tab's work folder, once its queued input is applied.
void compare_documents(docs::Docs& docs, std::uint64_t tab_id, const std::filesystem::path& other);

// Opens the snapshot as the new untitled tab and, once it is ready, titles it and runs the comparison.
void compare_tabs(docs::Docs& docs, std::uint64_t source_tab, std::uint64_t new_tab, const std::string& title,
                  const std::filesystem::path& snapshot, const std::filesystem::path& other);

}  // namespace vorn_doc::compare
