#pragma once
// The PDF output options that the output dialog edits and the export job sends.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::jobs {

struct Pdf {
    // None: every page; else the first and last page, 1-based, inclusive.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pages;
    bool comments = false;  // comments printed in the page margin
    bool changes = false;   // tracked changes marked
    bool handouts = false;  // slide handouts: always false in the word processor
    bool operator==(const Pdf&) const = default;
};

// "Pdf { pages: Some((2, 3)), comments: false, changes: true, handouts: false }", for log lines.
std::string debug_text(const Pdf& pdf);

// The range as the engine request carries it. A page 0 on the wire means every page, so a range the user
// gave is sent from page 1 at least: it can never turn into the whole document.
std::optional<vorn_lok::client::PageRange> wire_pages(const Pdf& pdf);

}  // namespace vorn_doc::jobs
