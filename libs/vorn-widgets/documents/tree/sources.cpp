/*
 * Finds parts of UTF-8 markdown source by byte offset and copies nothing: results are offsets,
 * ranges or views into the caller's text, valid only while that text lives. Trimming walks inward
 * from both ends, with space_at measuring one white-space character and char_start_before stepping
 * back over one whole character.
 */
#include "vorn-widgets/documents/tree/sources.hpp"

namespace vorn_widgets::documents::tree {

namespace {

// A tab is not a gap, so a tab beside a fence stays part of the content.
bool is_gap(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// The length of the white-space character that starts at `i`, or 0.
std::size_t space_at(std::string_view t, std::size_t i) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // range tests. The caller must pass an offset inside the text.
    const auto b = static_cast<unsigned char>(t[i]);
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
    auto is = [&](std::string_view seq) { return t.substr(i).starts_with(seq); };
    if (is("\xC2\x85") || is("\xC2\xA0")) return 2;
    if (is("\xE1\x9A\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") || is("\xE2\x80\xAF") ||
        is("\xE2\x81\x9F") || is("\xE3\x80\x80"))
        return 3;
    if (is("\xE2\x80") && i + 2 < t.size()) {
        const auto c = static_cast<unsigned char>(t[i + 2]);
        if (c >= 0x80 && c <= 0x8A) return 3;  // U+2000 to U+200A
    }
    return 0;
}

// The start of the character that ends at `end`.
std::size_t char_start_before(std::string_view t, std::size_t end) {
    // Needs an end above 0, or the subtraction wraps. Bytes of the form 10xxxxxx continue a
    // character, so the loop passes over them to the lead byte.
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

ByteRange fence_content(std::string_view source, ByteRange range, char fence) {
    std::size_t s = range.start, e = range.end;
    while (s < e && source[s] == fence) ++s;
    while (e > s && source[e - 1] == fence) --e;
    bool only_gaps = true;
    for (std::size_t i = s; i < e; ++i)
        if (!is_gap(source[i])) only_gaps = false;
    // A non-gap character must lie between the two gaps, so the two cuts cannot meet. With a
    // backtick fence, "`` `a` ``" becomes "`a`", while a span holding one space keeps it.
    if (e > s && !only_gaps && is_gap(source[s]) && is_gap(source[e - 1])) {
        s += source.substr(s).starts_with("\r\n") ? 2 : 1;
        e -= e >= 2 && source.substr(e - 2, 2) == "\r\n" ? 2 : 1;
    }
    return {s, e};
}

std::size_t code_content_start(std::string_view source, std::size_t start, std::size_t end) {
    const std::string_view text = source.substr(start, end - start);
    if (text.size() <= 2 || !(text.starts_with("```") || text.starts_with("~~~"))) return start;
    const std::size_t eol = text.find_first_of("\r\n");
    if (eol == std::string_view::npos) return end;
    // "\r\n" counts as one line ending. For "```c\r\nx" the ending is at 4 and the code begins at
    // 6, added to the block's start below.
    const std::size_t next = text.substr(eol).starts_with("\r\n") ? eol + 2 : eol + 1;
    return start + next;
}

std::string_view trim_unicode(std::string_view text) {
    std::size_t s = 0;
    while (s < text.size()) {
        const std::size_t n = space_at(text, s);
        if (n == 0) break;
        s += n;
    }
    std::size_t e = text.size();
    while (e > s) {
        const std::size_t c = char_start_before(text, e);
        // The white space must fill the whole last character. Text made only of white space never
        // gets here, as the first loop has already moved s to the end.
        if (space_at(text, c) != e - c) break;
        e = c;
    }
    return text.substr(s, e - s);
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

}  // namespace vorn_widgets::documents::tree
