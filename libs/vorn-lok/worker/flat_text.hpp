#pragma once
// The text of a flat ODF snapshot of a document: its headings in document order. LibreOffice 25.2 answers
// no outline; a snapshot it writes holds the headings.
#include <cstdint>
#include <optional>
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

// The document's counts as the engine stores them in a copy it writes ("meta:word-count" and
// "meta:character-count"), brought up to date for the copy.
struct StoredCount {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    bool operator==(const StoredCount&) const = default;
};

struct FlatText {
    std::vector<FlatHeading> headings;
    // False when some paragraph lies outside the body's own flow: in a note, a table, a frame, a header
    // or a footer (what the engine's plain-text export leaves out or may write otherwise).
    bool all_in_body = true;
    // The paragraphs of the body's own flow in document order, each with the index in `headings` of the
    // heading it is (none for other paragraphs and headings in a hidden section); empty when some paragraph
    // of the body lies in a note, a table or a frame, or a heading outside the body (in a header, say).
    std::vector<std::optional<std::size_t>> paragraphs;
    std::optional<StoredCount> counts;  // absent when the copy holds no statistics
    // True when typing cannot make a heading: no paragraph anywhere has an outline level, and none of the
    // paragraph styles that a new paragraph may take (a style in use, the next style of one, and so on)
    // has one, or inherits one, or is missing from the copy.
    bool typing_makes_no_heading = false;
};

// Reads a flat ODF text; a text that is not well-formed XML fails with "a bad snapshot: {}".
vorn::Result<FlatText> read_flat_text(std::string_view xml);

}  // namespace vorn_lok::worker
