#pragma once
// Print and export through the output dialog: both write a PDF of the dialog's tab with its page range and
// marks. Print hands a copy of its own to the desktop's print portal; export asks where to write it, never
// over an open document, and announces the file with a toast whose Open opens it.
//
//   open_output_dialog(docs, kExport);   // office::Export
//   run_output(docs);                    // the dialog's go button
#include <cstdint>
#include <filesystem>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::output {

inline constexpr std::uint8_t kExport = 0;
inline constexpr std::uint8_t kPrint = 1;

// Puts the output dialog for the active tab into the slot: all pages, the range 1 to the page count
// prefilled, comments off, changes on.
void open_output_dialog(docs::Docs& docs, std::uint8_t mode);

// Takes the dialog out of the slot and prints or exports. While the tab's typed input is still queued the
// dialog goes back into the slot and the run comes again once the queue has drained.
void run_output(docs::Docs& docs);

// Writes the tab's PDF to the chosen path.
void export_document(docs::Docs& docs, std::uint64_t tab_id, const std::filesystem::path& path,
                     const docs::Pdf& pdf);

// The options the run sends: no range when the dialog says all pages.
docs::Pdf exported_pdf(const docs::dialog::Output& output);

}  // namespace vorn_doc::output
