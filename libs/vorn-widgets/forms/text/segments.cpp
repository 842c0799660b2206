/*
 * Finds character, grapheme, word and line boundaries in UTF-8 text, with positions given as byte
 * offsets. Graphemes and words come from ICU through a short-lived Breaks object that points a
 * per-thread iterator at the text; characters are decoded by hand, and lines are found by
 * searching for newlines. Two Breaks of one kind must not be in use at once on a thread, since
 * they share that iterator, so the functions here copy their results out before returning.
 */
#include "vorn-widgets/forms/text/segments.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

#include "vorn-base/contract.hpp"

namespace vorn_widgets::forms::text {

namespace {

struct BreakCloser {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct TextCloser {
    void operator()(UText* t) const { utext_close(t); }
};

// A break iterator over UTF-8 `text`, whose indexes are byte offsets. One iterator per kind is kept: opening
// one loads the rules.
class Breaks {
  public:
    Breaks(UBreakIteratorType type, std::string_view text) {
        thread_local std::unique_ptr<UBreakIterator, BreakCloser> cached[2];
        // Slot 1 serves whatever is not UBRK_CHARACTER, so a third kind would need its own slot or
        // it would get the word iterator.
        auto& slot = cached[type == UBRK_CHARACTER ? 0 : 1];
        UErrorCode err = U_ZERO_ERROR;
        if (!slot) slot.reset(ubrk_open(type, "", nullptr, 0, &err));
        if (U_FAILURE(err) || !slot) vorn::contract_stop(std::string("ICU break rules: ") + u_errorName(err));
        text_.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err));
        // The kept iterator still refers to the previous text until this call, and from here on
        // the new text must outlive this object.
        ubrk_setUText(slot.get(), text_.get(), &err);
        if (U_FAILURE(err)) vorn::contract_stop(std::string("ICU break text: ") + u_errorName(err));
        it_ = slot.get();
    }
    UBreakIterator* get() const { return it_; }

  private:
    std::unique_ptr<UText, TextCloser> text_;
    UBreakIterator* it_ = nullptr;
};

}  // namespace

// Reads the length from the lead byte, which needs `at` below the size: 0xe2 gives 3. Stray bytes
// and a sequence cut off by the end count as 1, so loops over the text advance and stay within it.
std::size_t char_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t len = lead < 0x80           ? 1
                            : (lead >> 5) == 0x6  ? 2
                            : (lead >> 4) == 0xe  ? 3
                            : (lead >> 3) == 0x1e ? 4
                                                  : 1;
    return at + len <= text.size() ? len : 1;
}

bool is_char_boundary(std::string_view text, std::size_t at) {
    return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80);
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at += char_length(text, at)) ++n;
    return n;
}

char32_t char_at(std::string_view text, std::size_t at) {
    const std::size_t len = char_length(text, at);
    const auto b = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
    };
    switch (len) {
        case 2:
            // For the bytes 0xc3 0xa9 this is 0x03 << 6 | 0x29 = 0xe9, an é.
            return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
        case 3:
            return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
        default:
            return b(0) < 0x80 ? b(0) : 0xfffd;
    }
}

std::size_t previous_grapheme(std::string_view text, std::size_t o) {
    if (o == 0 || text.empty()) return 0;
    Breaks b(UBRK_CHARACTER, text);
    const int32_t at = ubrk_preceding(b.get(), static_cast<int32_t>(std::min(o, text.size())));
    return at == UBRK_DONE ? 0 : static_cast<std::size_t>(at);
}

std::size_t next_grapheme(std::string_view text, std::size_t o) {
    if (o >= text.size()) return text.size();
    Breaks b(UBRK_CHARACTER, text);
    const int32_t at = ubrk_following(b.get(), static_cast<int32_t>(o));
    return at == UBRK_DONE ? text.size() : static_cast<std::size_t>(at);
}

// Counts the graphemes that start before `o`, so one that `o` falls inside is included. The
// boundary at the end of the text starts no grapheme and is left out.
std::size_t grapheme_count(std::string_view text, std::size_t o) {
    if (text.empty() || o == 0) return 0;
    Breaks b(UBRK_CHARACTER, text);
    std::size_t n = 0;
    for (int32_t at = ubrk_first(b.get()); at != UBRK_DONE && static_cast<std::size_t>(at) < o;
         at = ubrk_next(b.get()))
        if (static_cast<std::size_t>(at) < text.size()) ++n;
    return n;
}

// The reverse of grapheme_count: in "abc", n = 1 gives 1 and n = 3 the end, as does a larger n.
std::size_t grapheme_start(std::string_view text, std::size_t n) {
    if (text.empty()) return 0;
    Breaks b(UBRK_CHARACTER, text);
    std::size_t i = 0;
    for (int32_t at = ubrk_first(b.get()); at != UBRK_DONE; at = ubrk_next(b.get()), ++i)
        if (i == n) return static_cast<std::size_t>(at);
    return text.size();
}

// The segments adjoin and cover the whole text, blanks and punctuation included: "ab cd" gives
// 0..2, 2..3 and 3..5.
std::vector<Range> word_segments(std::string_view text) {
    std::vector<Range> out;
    if (text.empty()) return out;
    Breaks b(UBRK_WORD, text);
    int32_t from = ubrk_first(b.get());
    for (int32_t to = ubrk_next(b.get()); to != UBRK_DONE; from = to, to = ubrk_next(b.get()))
        out.push_back({static_cast<std::size_t>(from), static_cast<std::size_t>(to)});
    return out;
}

bool is_blank(std::string_view segment) {
    for (std::size_t at = 0; at < segment.size(); at += char_length(segment, at))
        if (!u_isUWhiteSpace(static_cast<UChar32>(char_at(segment, at)))) return false;
    return true;
}

// In "ab cd", 5 and 4 lead to 3, and 3 leads to 0, as the blank segment between is passed over.
std::size_t previous_word_start(std::string_view text, std::size_t o) {
    const auto segments = word_segments(text);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (it->start < o && !is_blank(text.substr(it->start, it->size()))) return it->start;
    return 0;
}

// In "ab cd", 1 leads to 2, and 2 leads to 5.
std::size_t next_word_end(std::string_view text, std::size_t o) {
    for (const Range& s : word_segments(text))
        if (s.end > o && !is_blank(text.substr(s.start, s.size()))) return s.end;
    return text.size();
}

// Ends are exclusive, so an offset at the end of the text gives an empty range there.
Range word_at(std::string_view text, std::size_t o) {
    for (const Range& s : word_segments(text))
        if (s.start <= o && o < s.end) return s;
    return {o, o};
}

std::size_t line_start(std::string_view text, std::size_t o) {
    if (o == 0) return 0;
    // Searches from the byte before `o`, so a newline at `o` itself does not count: in "ab\ncd", 2
    // gives 0 and 3 gives 3. The check for 0 above keeps the subtraction from wrapping.
    const auto nl = text.rfind('\n', std::min(o, text.size()) - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

std::size_t line_end(std::string_view text, std::size_t o) {
    const auto nl = text.find('\n', o);
    return nl == std::string_view::npos ? text.size() : nl;
}

}  // namespace vorn_widgets::forms::text
