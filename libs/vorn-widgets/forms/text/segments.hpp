#pragma once
// Boundaries in UTF-8 text: characters (scalar values), extended grapheme clusters and word segments as
// Unicode Standard Annex #29 defines them (through ICU), and logical lines separated by "\n" only. All
// offsets are byte offsets. Every query walks the text from its start: input fields hold short texts.
#include <cstddef>
#include <string_view>
#include <vector>

namespace vorn_widgets::forms::text {

struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return start == end; }
    std::size_t size() const { return end - start; }
    bool operator==(const Range&) const = default;
};

// Byte length of the UTF-8 character starting at `at` (1 for a stray byte).
std::size_t char_length(std::string_view text, std::size_t at);
bool is_char_boundary(std::string_view text, std::size_t at);
// Unicode scalar values in `text`.
std::size_t char_count(std::string_view text);
// Decodes the character at `at` (U+FFFD for a malformed one).
char32_t char_at(std::string_view text, std::size_t at);

std::size_t previous_grapheme(std::string_view text, std::size_t o);
std::size_t next_grapheme(std::string_view text, std::size_t o);
// Grapheme clusters that start before `o`.
std::size_t grapheme_count(std::string_view text, std::size_t o);
// Start of cluster number `n` (from 0); the text's length when there are not that many.
std::size_t grapheme_start(std::string_view text, std::size_t n);

// Every run between two word boundaries, in order: words, runs of spaces, each punctuation mark.
std::vector<Range> word_segments(std::string_view text);
// Nothing but Unicode White_Space.
bool is_blank(std::string_view segment);
std::size_t previous_word_start(std::string_view text, std::size_t o);
std::size_t next_word_end(std::string_view text, std::size_t o);
// The segment with start <= o < end; an empty range at o when none holds it.
Range word_at(std::string_view text, std::size_t o);

std::size_t line_start(std::string_view text, std::size_t o);
std::size_t line_end(std::string_view text, std::size_t o);

}  // namespace vorn_widgets::forms::text
