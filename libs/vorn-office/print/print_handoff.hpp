#pragma once
// Printing a tab: the engine exports the document as a PDF copy into a folder of its own under the window's
// work folder, the desktop's print portal takes the copy, and the copy is removed once the portal answered.
// Every print has its own copy, so two prints in flight never share one, and closing the tab or the window
// while the print dialog shows leaves the copy in place for the portal.
//
//   print_tab(host, tab_id, {});                           // the window's print command
//   // the export job ends: print_result_continuation(host, pdf, exported) starts the print task
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office {

// What the output dialog chose for the PDF.
struct PrintExport {
    std::optional<vorn_lok::client::PageRange> pages;  // none: every page
    bool comments_in_margin = false;
    bool tracked_changes = false;
};

// A new, empty "print-{n}" folder under the work folder, readable by the user only, and the path of its
// "print.pdf".
vorn::Result<std::filesystem::path> new_print_copy(const std::filesystem::path& work_folder);

// Has a tab job export the tab's document to a new print copy and hands the copy to
// print_result_continuation. Does nothing when no tab has the id.
void print_tab(OfficeHost& host, std::uint64_t tab_id, const PrintExport& options);

// The export job's return: a failed export shows "office.print.failed"; a written copy goes to the print
// task, which returns at once and reports when the portal has answered.
void print_result_continuation(OfficeHost& host, const std::filesystem::path& pdf,
                               const vorn::Status& exported);

// "office.print.failed" with the error, as an error toast.
void print_failed_toast(OfficeHost& host, const std::string& error);

}  // namespace vorn_office
