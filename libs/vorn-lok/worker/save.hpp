#pragma once
// Saving and exporting through the engine's saveAs (save as, PDF, delimited text), and the load of a
// delimited text file as a sheet.
#include <cstdint>
#include <span>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kTextTarget = "vorn_lok::worker::text";

// The PDF filter options: members in key order, "PageRange" only for a first page above 0. Under
// LibreOfficeKit, LibreOffice 25.2 draws comments in the margin as a collapsed box (author, "(no date)" and
// the text's first letter); asked for, they go in as PDF annotations instead.
std::string pdf_options(std::uint64_t first_page, std::uint64_t last_page, bool comments_in_margin,
                        bool tracked_changes, std::uint64_t handouts);
// The delimited-text export options for a separator code point: the first eleven pieces, the only ones the
// engine takes.
std::string text_export_options(std::uint32_t separator);
// A code point in its quoted, escaped form: '\t', ','.
std::string quoted_char(char32_t c);

// The filter options the engine gets for a save request: its own option, with UTF-8 asked for a text.
std::string engine_save_options(const client::SaveAsRequest& request);

// The id and the document type of an open document.
Reply open_reply(std::uint64_t id);

Reply save_as(const ffi::Office& office, Payload payload);                // 4
Reply export_pdf(const ffi::Office& office, Payload payload);             // 22
Reply open_delimited_text(const ffi::Office& office, Payload payload);    // 29
Reply export_delimited_text(const ffi::Office& office, Payload payload);  // 30

}  // namespace vorn_lok::worker
