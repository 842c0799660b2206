/*
 * Replaces ":name:" shortcodes in text with emoji from a lookup table built out of the forms
 * catalogue. Text arrives in pieces, and a ShortcodeScan carries what was seen from one call to
 * the next until it is reset. The first candidate decides whether replacing is on or off, and that
 * decision then holds for the rest of the scan.
 */
#include "vorn-widgets/documents/tree/emoji.hpp"

#include <unicode/uchar.h>

#include <string>
#include <unordered_map>

#include "vorn-widgets/forms/emoji_catalogue.hpp"

namespace vorn_widgets::documents::tree {

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '+' || c == '-';
}

bool is_space(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Returns `from` itself when no name character stands there; callers use that to detect an empty
// name.
std::size_t name_end(std::string_view text, std::size_t from) {
    while (from < text.size() && is_name_char(text[from])) ++from;
    return from;
}

// The position of the first ":" that opens a candidate (a non-empty name followed by ":"), or none.
std::optional<std::size_t> find_candidate(std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        if (colon == std::string_view::npos) return std::nullopt;
        const std::size_t end = name_end(text, colon + 1);
        if (end > colon + 1 && end < text.size() && text[end] == ':') return colon;
        // Goes on from the end of the name, since no colon can lie inside it. After an empty name
        // it tries the very next character, so in "::a:" the second colon is found.
        from = end > colon + 1 ? end : colon + 1;
    }
}

// The code point of one whole UTF-8 character.
char32_t decode(std::string_view unit) {
    // Needs a complete, valid, non-empty unit.
    const auto b = static_cast<unsigned char>(unit[0]);
    if (unit.size() == 1) return b;
    // Drops the length bits of the first byte; each later byte then adds six bits. The bytes C3 A9
    // give 3 * 64 + 41 = 233, which is U+00E9.
    char32_t c = b & (unit.size() == 2 ? 0x1F : unit.size() == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < unit.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(unit[k]) & 0x3F);
    return c;
}

// The last character of a UTF-8 text (which is not empty).
char32_t last_char_of(std::string_view text) {
    // Steps back over continuation bytes to the first byte of the character. An empty text would
    // wrap here, so callers check for it.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return decode(text.substr(i));
}

// The catalogue writes some emoji with a variation selector that their character does not need (a thumbs
// up is already drawn as emoji); the fully qualified form leaves it out.
std::string fully_qualified(std::string_view emoji) {
    std::string out;
    std::size_t i = 0;
    char32_t previous = 0;
    while (i < emoji.size()) {
        const auto b = static_cast<unsigned char>(emoji[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::string_view unit = emoji.substr(i, len);
        const char32_t c = decode(unit);
        // The selector goes only after a character drawn as emoji by default. After U+2764, a
        // heart drawn as text by default, it stays.
        const bool redundant = c == 0xFE0F && previous != 0 &&
                               u_hasBinaryProperty(static_cast<UChar32>(previous), UCHAR_EMOJI_PRESENTATION);
        if (!redundant) out.append(unit);
        previous = c;
        i += len;
    }
    return out;
}

const std::unordered_map<std::string_view, std::string>& shortcodes() {
    // Built once, on first use. The keys are views of the catalogue's codes, which must live as
    // long as the table; if a code occurs twice, the first entry wins.
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string> t;
        for (const forms::emoji::Entry& e : forms::emoji::catalogue())
            for (std::string_view code : e.shortcodes) t.emplace(code, fully_qualified(e.emoji));
        return t;
    }();
    return table;
}

}  // namespace

void reset(ShortcodeScan& scan) { scan = ShortcodeScan{}; }

// The name comes without colons and must match exactly, including case. The returned view points
// into the static table.
std::optional<std::string_view> shortcode_emoji(std::string_view name) {
    const auto& table = shortcodes();
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::string replace_shortcodes(ShortcodeScan& scan, std::string_view text) {
    using Mode = ShortcodeScan::Mode;
    if (scan.mode == Mode::Undecided) {
        const std::optional<std::size_t> candidate = find_candidate(text);
        // Without a candidate the whole text counts as the part before it.
        const std::size_t b = candidate.value_or(text.size());
        // When a candidate opens this piece, `last_char` still holds the end of the previous
        // piece, which is then what decides.
        if (b > 0) {
            const std::string_view head = text.substr(0, b);
            for (char c : head)
                if (!is_space(static_cast<unsigned char>(c))) scan.seen_text = true;
            scan.last_char = last_char_of(head);
        }
        if (candidate) {
            // After visible text only a plain space turns replacing on: "a :x:" does, "a:x:" turns
            // it off for good. With nothing but whitespace before, it is on.
            if (scan.seen_text)
                scan.mode = scan.last_char == U' ' ? Mode::On : Mode::Off;
            else
                scan.mode = Mode::On;
        }
    }
    // Also covers Undecided, where no candidate was found and so nothing could be replaced.
    if (scan.mode != Mode::On) return std::string(text);

    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (;;) {
        const std::size_t colon = text.find(':', i);
        if (colon == std::string_view::npos) {
            out.append(text.substr(i));
            return out;
        }
        out.append(text.substr(i, colon - i));
        const std::size_t end = name_end(text, colon + 1);
        if (end > colon + 1 && end < text.size() && text[end] == ':') {
            if (auto emoji = shortcode_emoji(text.substr(colon + 1, end - colon - 1))) {
                out.append(*emoji);
                i = end + 1;
                continue;
            }
        }
        out.push_back(':');
        // Only the opening colon is written for an unknown name, because its closing colon may
        // open the next one. If "zz" is not in the table, ":zz:rocket:" still gets its rocket.
        i = colon + 1;
    }
}

}  // namespace vorn_widgets::documents::tree
