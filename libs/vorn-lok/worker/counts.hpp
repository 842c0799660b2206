#pragma once
// Word and character counts of plain text, counted the way the engine's status bar counts them (the engine
// on this machine answers no ".uno:WordCount"): words end at white space and at the en and em dashes,
// every Chinese, Japanese and Korean character is a word of its own, and characters are the user-perceived
// characters of the paragraphs, paragraph ends not included.
#include <cstdint>
#include <string_view>

namespace vorn_lok::worker {

struct TextCounts {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    TextCounts& operator+=(const TextCounts& other) {
        words += other.words;
        characters += other.characters;
        return *this;
    }
    bool operator==(const TextCounts&) const = default;
};

// One paragraph's UTF-8 text; a line break inside it is a "\n" and counts as one character.
TextCounts count_paragraph(std::string_view utf8);
// A text whose paragraphs are separated by line feeds, as the engine's plain-text selection gives them:
// spaces that open a paragraph are left out (they pad numbering labels there), and a line break reads
// as a paragraph end.
TextCounts count_paragraphs(std::string_view utf8);

}  // namespace vorn_lok::worker
