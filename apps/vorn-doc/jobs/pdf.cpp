/*
 * Turns the PDF options into a log text and into the page range of the engine's request.
 */
#include "vorn-doc/jobs/pdf.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vorn_doc::jobs {

std::string debug_text(const docs::Pdf& pdf) {
    const std::string pages =
        pdf.pages ? fmt::format("Some(({}, {}))", pdf.pages->first, pdf.pages->second) : std::string("None");
    return fmt::format("Pdf {{ pages: {}, comments: {}, changes: {}, handouts: {} }}", pages, pdf.comments,
                       pdf.changes, pdf.handouts);
}

std::optional<vorn_lok::client::PageRange> wire_pages(const docs::Pdf& pdf) {
    if (!pdf.pages) return std::nullopt;
    // Each end is raised on its own: 0 to 4 becomes 1 to 4, and 0 to 0 becomes 1 to 1.
    return vorn_lok::client::PageRange{std::max<std::uint64_t>(pdf.pages->first, 1),
                                       std::max<std::uint64_t>(pdf.pages->second, 1)};
}

}  // namespace vorn_doc::jobs
