/*
 * Counts words in one pass over a paragraph's code points and characters with ICU's character
 * break iterator. The two results are independent, so the word rules never change the character
 * count. count_paragraphs cuts its text at line feeds, trims each piece and sums what
 * count_paragraph returns for it.
 */
#include "vorn-lok/worker/counts.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <memory>

namespace vorn_lok::worker {

namespace {

// The engine's default word separators beside white space.
bool separates_words(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x2013 || c == 0x2014; }

// Characters that the engine counts as one word each, punctuation of these scripts included.
bool is_asian(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
        case USCRIPT_HAN:
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_HANGUL:
        case USCRIPT_BOPOMOFO:
            return true;
        default:
            break;
    }
    // Shared punctuation such as U+3002 has the script Common, so the script test misses it and
    // its block decides.
    switch (ublock_getCode(c)) {
        case UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION:
        case UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS:
        case UBLOCK_CJK_COMPATIBILITY_FORMS:
            return true;
        default:
            return false;
    }
}

std::uint64_t graphemes(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the code points are counted instead, which counts a base letter and its
    // combining mark as two.
    if (U_FAILURE(status)) return static_cast<std::uint64_t>(text.countChar32());
    it->setText(text);
    std::uint64_t n = 0;
    for (std::int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++n;
    return n;
}

}  // namespace

TextCounts count_paragraph(std::string_view utf8) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    TextCounts counts;
    bool in_word = false;
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        if (separates_words(c)) {
            in_word = false;
        } else if (is_asian(c)) {
            // An Asian character also ends a word in progress: "ab漢c" gives three words, since c
            // starts anew after in_word is cleared.
            ++counts.words;
            in_word = false;
        } else if (!in_word) {
            ++counts.words;
            in_word = true;
        }
    }
    counts.characters = graphemes(text);
    return counts;
}

TextCounts count_paragraphs(std::string_view utf8) {
    TextCounts total;
    while (true) {
        std::size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The plain text pads an empty numbering label with spaces, which the engine does not count.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        // For a line of spaces only, find_first_not_of gives npos and the minimum strips the whole
        // line, so it adds nothing.
        total += count_paragraph(line);
        if (end == std::string_view::npos) return total;
        utf8.remove_prefix(end + 1);
    }
}

}  // namespace vorn_lok::worker
