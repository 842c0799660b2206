/*
 * Turns HTML source text into values and builder changes. decode_references replaces character
 * references, using the sorted table behind find_named_reference, and parse_tag calls it for
 * attribute values. read_inline_html parses one fragment, classifies its lower-cased name and then
 * resets the shortcode scan, appends text, or opens or closes an element on the builder. Malformed
 * input is no error here: an unknown reference stays as written, and a fragment that is no tag
 * adds no text.
 */
#include "vorn-widgets/documents/tree/html.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "vorn-base/contract.hpp"
#include "vorn-widgets/documents/tree/entities.hpp"

namespace vorn_widgets::documents::tree {

namespace {

// These helpers compare plain ASCII ranges, so the locale has no effect and bytes of multi-byte
// UTF-8 characters never count as digits or letters.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Changes A to Z only; other bytes pass through, which keeps UTF-8 names intact.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool one_of(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Names are compared exactly, so callers pass them lower-cased, as parse_tag leaves them.
constexpr std::string_view block_tags[] = {
    "p",      "dl",      "dd",      "dt",      "h1",      "h2",      "h3",         "h4",
    "h5",     "h6",      "hr",      "li",      "ol",      "tr",      "ul",         "div",
    "nav",    "pre",     "main",    "aside",   "table",   "center",  "figure",     "footer",
    "header", "address", "article", "details", "section", "summary", "blockquote", "figcaption"};
// Differs from block_tags on purpose of use: "tr" breaks a line but closes no paragraph, while
// "form" is no block tag here and breaks a line only when it closes an open "p".
constexpr std::string_view paragraph_closers[] = {
    "p",       "dl",      "dd",      "dt",      "h1",       "h2",         "h3",        "h4",
    "h5",      "h6",      "hr",      "li",      "ol",       "ul",         "dir",       "div",
    "nav",     "pre",     "form",    "main",    "menu",     "aside",      "table",     "center",
    "dialog",  "figure",  "footer",  "header",  "hgroup",   "search",     "address",   "article",
    "details", "listing", "section", "summary", "fieldset", "blockquote", "figcaption"};
// Tags with these names are shown as literal text instead of being applied.
constexpr std::string_view raw_text_tags[] = {"xmp",     "title",    "style",    "iframe",   "script",
                                              "noembed", "textarea", "noframes", "plaintext"};

// The Windows-1252 characters that numeric references 0x80 to 0x9F stand for; 0 keeps the value itself.
constexpr std::array<char32_t, 32> windows_1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects a valid code point; decode_numeric has already swapped surrogates and values above
// 0x10FFFF for 0xFFFD. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// `consumed` counts source bytes from the "&" on, including a ";" that was taken, so the caller
// can step over the whole reference.
struct Decoded {
    std::string value;
    std::size_t consumed;
};

// `text` begins with "&#", hence the start at 2. Example: "&#x41;" reads 4, then 4 * 16 + 1 = 65,
// and gives "A" with 6 bytes consumed.
std::optional<Decoded> decode_numeric(std::string_view text) {
    std::size_t i = 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint64_t value = 0;
    bool overflow = false;
    while (i < text.size() && (hex ? is_hex(text[i]) : is_digit(text[i]))) {
        const char c = text[i];
        const unsigned d =
            is_digit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(lower(c) - 'a' + 10);
        // After an overflow the digits are still consumed but no longer added up, so a number of
        // any length becomes one replacement character. The check after each digit keeps the
        // 64-bit sum from wrapping.
        if (!overflow) {
            value = value * (hex ? 16 : 10) + d;
            if (value > UINT32_MAX) overflow = true;
        }
        ++i;
    }
    // Without a digit ("&#;" or "&#x") this is no reference, and the caller keeps the "&" as text.
    if (i == digits) return std::nullopt;
    if (i < text.size() && text[i] == ';') ++i;
    char32_t c = 0xFFFD;
    // Zero, surrogates, overflow and values past 0x10FFFF keep the 0xFFFD set above. Example:
    // "&#128;" is 0x80, so it reads index 0 of the table and becomes 0x20AC.
    if (!overflow && value != 0 && !(value >= 0xD800 && value <= 0xDFFF) && value <= 0x10FFFF) {
        c = static_cast<char32_t>(value);
        if (value >= 0x80 && value <= 0x9F && windows_1252[value - 0x80] != 0) c = windows_1252[value - 0x80];
    }
    Decoded out{{}, i};
    append_utf8(out.value, c);
    return out;
}

const NamedReference* legacy_named(std::string_view name) {
    const NamedReference* r = find_named_reference(name);
    return r && r->legacy ? r : nullptr;
}

// Tries the whole name with its ";" first. Failing that, only legacy names count, and the rules
// for attributes and text part ways.
std::optional<Decoded> decode_named(std::string_view text, bool in_attribute) {
    std::size_t end = 1;
    while (end < text.size() && (is_ascii_letter(text[end]) || is_digit(text[end]))) ++end;
    const std::string_view name = text.substr(1, end - 1);
    const bool semicolon = end < text.size() && text[end] == ';';
    if (!name.empty() && name.size() <= 32 && semicolon)
        if (const NamedReference* r = find_named_reference(name))
            return Decoded{std::string(r->value), end + 1};
    if (in_attribute) {
        // A name followed by "=" stays literal, so a query such as "?a=1&copy=2" keeps its
        // parameter. In attributes a legacy name must also fill the whole run of letters and
        // digits; no shorter prefix is tried.
        if (end < text.size() && (text[end] == '=' || text[end] == ';')) return std::nullopt;
        if (const NamedReference* r = legacy_named(name)) return Decoded{std::string(r->value), end};
        return std::nullopt;
    }
    // In text the longest legacy prefix wins. Example: "&notit" has no match at 5 or 4 letters,
    // then "not" matches at 3, so 4 bytes are consumed and "it" remains as text.
    for (std::size_t len = std::min<std::size_t>(name.size(), 32); len > 0; --len)
        if (const NamedReference* r = legacy_named(name.substr(0, len)))
            return Decoded{std::string(r->value), len + 1};
    return std::nullopt;
}

// `text` starts at the "&" and may run on to the end of the input; the decoders find the
// reference's end themselves.
std::optional<Decoded> decode_reference(std::string_view text, bool in_attribute) {
    if (text.size() >= 2 && text[1] == '#') return decode_numeric(text);
    return decode_named(text, in_attribute);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_html_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_html_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// The binary search relies on the table being sorted by byte order. lower_bound gives the first
// name not less than the one sought, which may be a different name, hence the equality check. The
// result points into the table.
const NamedReference* find_named_reference(std::string_view name) {
    const auto table = named_references();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const NamedReference& r, std::string_view n) { return r.name < n; });
    return it != table.end() && it->name == name ? &*it : nullptr;
}

// Plain doubles as the answer for names without a style, and read_inline_html relies on it to
// ignore such tags.
SpanKind span_kind_of(std::string_view name) {
    if (name == "b" || name == "strong") return SpanKind::Strong;
    if (name == "i" || name == "em") return SpanKind::Emphasis;
    if (name == "s" || name == "del" || name == "strike") return SpanKind::Strike;
    if (name == "code" || name == "kbd") return SpanKind::Code;
    if (name == "a") return SpanKind::Link;
    if (name == "u") return SpanKind::Underline;
    if (name == "mark") return SpanKind::Mark;
    return SpanKind::Plain;
}

bool is_block_tag(std::string_view name) { return one_of(name, block_tags); }
bool is_paragraph_closer(std::string_view name) { return one_of(name, paragraph_closers); }
bool is_raw_text_tag(std::string_view name) { return one_of(name, raw_text_tags); }

// Decoded text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
std::string decode_references(std::string_view text, bool in_attribute) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        if (auto d = decode_reference(text.substr(amp), in_attribute)) {
            out += d->value;
            i = amp + d->consumed;
        } else {
            // Only the "&" is passed over, so the text after it is searched again and a later
            // reference is still found.
            out.push_back('&');
            i = amp + 1;
        }
    }
    return out;
}

// A quote opens a value only when the last character that is not white space was "="; other quotes
// are ordinary characters. Example: in <a title="x>y"> the ">" at 11 is skipped and the one at 14
// ends the tag, giving 15. An unclosed value or a missing ">" gives none.
std::optional<std::size_t> find_tag_end(std::string_view text) {
    char last = '<';
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '"' || c == '\'') && last == '=') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            i = close;
            last = c;
            continue;
        }
        if (c == '>') return i + 1;
        if (!is_html_space(c)) last = c;
    }
    return std::nullopt;
}

std::optional<Tag> parse_tag(std::string_view text) {
    text = trimmed(text);
    // The shortest tag is three characters, as in "<b>".
    if (text.size() < 3 || text.front() != '<' || text.back() != '>') return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    Tag tag;
    std::size_t i = 0;
    if (i < inner.size() && inner[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // Requiring a letter here is what turns away comments, declarations and "</>".
    if (i >= inner.size() || !is_ascii_letter(inner[i])) return std::nullopt;
    const std::size_t name_start = i;
    while (i < inner.size() && !is_html_space(inner[i]) && inner[i] != '/') ++i;
    tag.name = lowered(inner.substr(name_start, i - name_start));
    for (;;) {
        while (i < inner.size() && is_html_space(inner[i])) ++i;
        if (i >= inner.size()) break;
        // A stray "/" is skipped, so "<br/>" and "<br />" both read as "br" without attributes.
        if (inner[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t a = i;
        while (i < inner.size() && !is_html_space(inner[i]) && inner[i] != '/' && inner[i] != '=') ++i;
        // The name is empty only when a "=" stands where a name should begin. Stopping here avoids
        // looping on that character; the attributes read so far are kept.
        if (i == a) break;
        std::string name = lowered(inner.substr(a, i - a));
        while (i < inner.size() && is_html_space(inner[i])) ++i;
        std::string_view value;
        if (i < inner.size() && inner[i] == '=') {
            ++i;
            while (i < inner.size() && is_html_space(inner[i])) ++i;
            if (i < inner.size() && (inner[i] == '"' || inner[i] == '\'')) {
                const char quote = inner[i++];
                const std::size_t close = inner.find(quote, i);
                // Without a closing quote the value takes the rest of the tag.
                const std::size_t stop = close == std::string_view::npos ? inner.size() : close;
                value = inner.substr(i, stop - i);
                i = close == std::string_view::npos ? inner.size() : close + 1;
            } else {
                const std::size_t v = i;
                while (i < inner.size() && !is_html_space(inner[i])) ++i;
                value = inner.substr(v, i - v);
            }
        }
        // An attribute without "=" gets an empty value. Duplicates are kept in source order, so a
        // reader that wants the first one must stop at it.
        tag.attributes.emplace_back(std::move(name), decode_references(value, true));
    }
    return tag;
}

// The order of the checks matters: raw-text names and "br" have no style, so the Plain test
// further down would drop them if it came first.
void read_inline_html(InlineBuilder& b, std::string_view value) {
    const std::optional<Tag> tag = parse_tag(value);
    if (!tag) {
        reset(b.scan);
        return;
    }
    if (is_raw_text_tag(tag->name)) {
        // The tag's own source is shown, with references decoded; a closing tag such as
        // "</script>" takes this path too.
        append_text(b, decode_references(value, false));
        return;
    }
    // The closing flag is not looked at, so "</br>" breaks the line as well.
    if (tag->name == "br") {
        reset(b.scan);
        b.text.text.push_back('\n');
        return;
    }
    SpanKind kind = span_kind_of(tag->name);
    if (kind == SpanKind::Plain) {
        reset(b.scan);
        return;
    }
    if (tag->closing) {
        reset(b.scan);
        close_name(b, tag->name);
        return;
    }
    std::optional<std::string> url;
    if (tag->name == "a") {
        for (const auto& [name, v] : tag->attributes)
            if (name == "href") {
                url = v;
                // The first href wins over later ones.
                break;
            }
        // An "a" without href is no link, but it is still opened under its name, which leaves its
        // "</a>" an entry to close.
        if (!url) kind = SpanKind::Plain;
    }
    open_element(b, tag->name, kind, std::move(url));
}

}  // namespace vorn_widgets::documents::tree
