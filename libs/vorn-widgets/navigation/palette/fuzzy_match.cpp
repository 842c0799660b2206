#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace vorn_widgets::navigation::palette {

namespace {

struct Char {
    UChar32 c;
    std::uint32_t offset;
    std::uint32_t length;
};

// The next character of `text` at `at`, advancing `at`; ill-formed bytes read as U+FFFD.
UChar32 next_char(std::string_view text, std::int32_t& at) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, static_cast<std::int32_t>(text.size()),
            c);
    return c < 0 ? 0xFFFD : c;
}

// The first character of the full lowercase mapping. Of the full mappings only U+0130 ('İ' to "i̇") has
// more than one character without a language context, and its first one is its simple mapping, so the
// simple mapping gives the same character for every input.
UChar32 fold(UChar32 c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return u_tolower(c);
}

bool is_space(UChar32 c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_isUWhiteSpace(c);
}

bool is_alphanumeric(UChar32 c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (u_isUAlphabetic(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_lower(UChar32 c) { return c < 0x80 ? c >= 'a' && c <= 'z' : u_isULowercase(c); }
bool is_upper(UChar32 c) { return c < 0x80 ? c >= 'A' && c <= 'Z' : u_isUUppercase(c); }

// Judged on the characters as they stand, not folded.
bool word_start(const std::vector<Char>& chars, std::size_t p) {
    if (p == 0) return true;
    const UChar32 before = chars[p - 1].c;
    return !is_alphanumeric(before) || (is_lower(before) && is_upper(chars[p].c));
}

}  // namespace

std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view text) {
    std::vector<UChar32> needle;
    for (std::int32_t at = 0; at < static_cast<std::int32_t>(query.size());) {
        const UChar32 c = next_char(query, at);
        if (!is_space(c)) needle.push_back(fold(c));
    }
    if (needle.empty()) return FuzzyMatch{};

    // Forward scan without keeping anything: most labels do not match, and they cost no allocation.
    std::size_t j = 0;
    std::int32_t end_byte = 0;
    for (std::int32_t at = 0; at < static_cast<std::int32_t>(text.size());) {
        const UChar32 c = next_char(text, at);
        if (fold(c) == needle[j] && ++j == needle.size()) {
            end_byte = at;
            break;
        }
    }
    if (j < needle.size()) return std::nullopt;

    // The characters up to and including the one that completed the scan.
    std::vector<Char> chars;
    chars.reserve(static_cast<std::size_t>(end_byte));
    for (std::int32_t at = 0; at < end_byte;) {
        const std::int32_t start = at;
        const UChar32 c = next_char(text, at);
        chars.push_back({c, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at - start)});
    }

    // Backward scan from the end: every earlier needle character at its latest occurrence before the next
    // matched one, which gives the tightest window ending there.
    std::vector<std::size_t> positions(needle.size());
    std::size_t k = needle.size();
    for (std::size_t i = chars.size(); i-- > 0 && k > 0;)
        if (fold(chars[i].c) == needle[k - 1]) positions[--k] = i;

    FuzzyMatch match;
    for (std::size_t n = 0; n < positions.size(); ++n) {
        const std::size_t p = positions[n];
        const Char& ch = chars[p];
        if (!match.ranges.empty() && match.ranges.back().end == ch.offset)
            match.ranges.back().end += ch.length;
        else
            match.ranges.push_back({ch.offset, ch.offset + ch.length});

        const bool starts_word = word_start(chars, p);
        if (n == 0) {
            match.score = starts_word ? 32 : 16;
            continue;
        }
        const std::size_t q = positions[n - 1];
        match.score += 16;
        if (starts_word) match.score += 8;
        if (p == q + 1)
            match.score += 4;
        else
            match.score -= static_cast<std::int32_t>(p - q + 1);
    }
    return match;
}

std::vector<Ranked> rank_group(std::string_view query, const std::vector<std::string_view>& labels) {
    std::vector<Ranked> kept;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (auto m = fuzzy_match(query, labels[i])) kept.push_back({i, std::move(*m)});
    std::stable_sort(kept.begin(), kept.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.match.score != b.match.score) return a.match.score > b.match.score;
        return labels[a.index].size() < labels[b.index].size();
    });
    return kept;
}

std::vector<RankedGroup> rank_groups(std::string_view query,
                                     const std::vector<std::vector<std::string_view>>& groups) {
    std::vector<RankedGroup> kept;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto entries = rank_group(query, groups[g]);
        if (!entries.empty()) kept.push_back({g, std::move(entries)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RankedGroup& a, const RankedGroup& b) {
        return a.entries.front().match.score > b.entries.front().match.score;
    });
    return kept;
}

}  // namespace vorn_widgets::navigation::palette
