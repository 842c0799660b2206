#pragma once
// The text of a flat ODF snapshot of a document: its paragraphs, headings and bookmarks in document order.
// The engine on this machine answers no word count, outline or bookmark list; a snapshot it writes holds
// all three.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::worker {

struct FlatHeading {
    std::string text;
    std::uint64_t level = 0;
    bool operator==(const FlatHeading&) const = default;
};

struct FlatText {
    // Each paragraph's text; a line break inside one is a "\n". Comments and deleted tracked text are left
    // out, as the engine's count leaves them out.
    std::vector<std::string> paragraphs;
    // A footnote's or endnote's mark in the text: characters of the count, but no word.
    std::uint64_t citation_characters = 0;
    std::vector<FlatHeading> headings;
    std::vector<std::string> bookmarks;
    // False when some paragraph lies outside the body's own flow: in a note, a table, a frame, a header
    // or a footer (what the engine's plain-text export leaves out or may write otherwise).
    bool all_in_body = true;
};

// Reads a flat ODF text; a text that is not well-formed XML fails with "a bad snapshot: {}".
vorn::Result<FlatText> read_flat_text(std::string_view xml);

}  // namespace vorn_lok::worker
