/*
 * Turns the engine's text answers about comments, redlines, outline, bookmarks, counts, formulas
 * and page rectangles into typed values. The JSON lists go through read_list, which parses the
 * text, finds the named array and hands each element to the calling reader's lambda; the first
 * entry that cannot be read fails the whole list. Members are looked up through `member`, which
 * gives null for an absent one, so a single type test covers both absent and wrongly typed values.
 * Rectangles arrive as comma-separated text and share one parser. No call depends on an earlier
 * one.
 */
#include "vorn-lok/review.hpp"

#include <fmt/format.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "vorn-lok/values.hpp"
#include "vorn-lok/white_space.hpp"

namespace vorn_lok::review {

namespace {

using Json = nlohmann::ordered_json;
constexpr auto kData = vorn::ErrorKind::InvalidData;

// Gives a reference into `value`, or to one shared null when `value` is no object or lacks the
// name. The caller must keep `value` alive while it uses the result. Because null is also a
// possible stored value, this cannot tell an absent member from one set to null.
const Json& member(const Json& value, std::string_view name) {
    static const Json null;
    if (!value.is_object()) return null;
    auto it = value.find(name);
    return it == value.end() ? null : *it;
}

// Tells an absent member from one that is present but null, which `member` cannot do.
bool has_member(const Json& value, std::string_view name) {
    return value.is_object() && value.contains(name);
}

std::unexpected<vorn::Error> bad(std::string message) { return vorn::fail(kData, std::move(message)); }

std::unexpected<vorn::Error> no_member(std::string_view name, const Json& entry) {
    return bad(fmt::format("an entry has no {}: {}", name, entry.dump()));
}

vorn::Result<std::string> string_of(const Json& entry, std::string_view name) {
    const Json& v = member(entry, name);
    if (!v.is_string()) return no_member(name, entry);
    return v.get<std::string>();
}

// The JSON library keeps non-negative integers as unsigned when it parses them, so 5 is accepted
// while -5, 5.0 and the string "5" are refused. The message is the same as for an absent member.
vorn::Result<std::uint64_t> unsigned_of(const Json& entry, std::string_view name) {
    const Json& v = member(entry, name);
    if (!v.is_number_unsigned()) return no_member(name, entry);
    return v.get<std::uint64_t>();
}

// Can fail in two ways: the member is no string, which names the member and the entry, or its text
// is no rectangle, which shows the text alone.
vorn::Result<TwipRect> rect_of(const Json& entry, std::string_view name) {
    auto text = string_of(entry, name);
    if (!text) return std::unexpected(std::move(text.error()));
    return read_rect(*text);
}

// Reads a whole piece as a signed 32-bit number, allowing outer white space and one sign. Anything
// else gives none, including an empty piece or a lone sign.
std::optional<std::int32_t> read_i32(std::string_view piece) {
    piece = white_space::trim(piece);
    std::string_view digits = piece;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // This scan also guards the step below that drops a plus sign. Without it, `+-5` would lose
    // its plus and from_chars would accept the rest as -5.
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign.
    std::string_view text = piece[0] == '+' ? digits : piece;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone do not ensure that the number fits: 2147483648 is one too large and is refused
    // here, while -2147483648 still fits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Wants exactly four numbers, which fill TwipRect in the order they are written: `10, 20, 300, 40`
// becomes {10, 20, 300, 40}.
std::optional<TwipRect> parse_rect(std::string_view text) {
    std::int32_t v[4];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string_view piece =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // Tested before the store, so a fifth piece cannot write past `v`. It also refuses
        // `1,2,3,4,`, whose last comma opens an empty fifth piece.
        if (count == 4) return std::nullopt;
        auto n = read_i32(piece);
        if (!n) return std::nullopt;
        v[count++] = *n;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != 4) return std::nullopt;
    return TwipRect{v[0], v[1], v[2], v[3]};
}

// Parses the reply and reads every element of its named list with `read_entry`.
template <class Entry, class F>
vorn::Result<std::vector<Entry>> read_list(std::string_view json, std::string_view list_name,
                                           F&& read_entry) {
    // `list` below refers into this parsed value, so `root` has to stay alive until the loop is
    // done.
    auto root = values::parse_engine_json(json, kData);
    if (!root) return std::unexpected(std::move(root.error()));
    const Json& list = member(*root, list_name);
    // An absent list and one of another type both fail here, whereas an empty array goes on and
    // gives an empty vector.
    if (!list.is_array()) return bad(fmt::format("the list has no {}", list_name));
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (const Json& element : list) {
        vorn::Result<Entry> entry = read_entry(element);
        if (!entry) return std::unexpected(std::move(entry.error()));
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Every occurrence of `from` replaced in one pass, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // The search goes on after the replaced piece in the source text, so inserted text is not
    // scanned again. `from` must not be empty, or `at` would stop moving and the loop would not
    // end.
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, at)) {
        out.append(text, at, hit - at).append(to);
        at = hit + from.size();
    }
    return out.append(text, at);
}

}  // namespace

// Adds the InvalidData error to parse_rect, which by itself only says that the text did not fit.
vorn::Result<TwipRect> read_rect(std::string_view text) {
    auto rect = parse_rect(text);
    if (!rect) return bad(fmt::format("a bad rectangle: {}", text));
    return *rect;
}

vorn::Result<std::vector<TwipRect>> read_page_rects(std::string_view text) {
    std::vector<TwipRect> rects;
    std::size_t start = 0;
    // A closing semicolon leaves `start` equal to the size, and one more round then sees an empty
    // piece. `start` does not go beyond the size, which substr would answer with an exception.
    while (start <= text.size()) {
        std::size_t semi = text.find(';', start);
        std::string_view piece =
            white_space::trim(text.substr(start, semi == std::string_view::npos ? text.npos : semi - start));
        // Blank pieces are skipped, so `0,0,10,20; ;` gives one rectangle and an empty text gives
        // an empty list, not an error.
        if (!piece.empty()) {
            auto rect = parse_rect(piece);
            // The kind is Other here, unlike the InvalidData of read_rect, which is why parse_rect
            // is called directly.
            if (!rect) return vorn::fail(vorn::ErrorKind::Other, fmt::format("a bad page rect: {}", piece));
            rects.push_back(*rect);
        }
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return rects;
}

vorn::Result<std::vector<CommentEntry>> read_comments(std::string_view json) {
    return read_list<CommentEntry>(json, "comments", [](const Json& e) -> vorn::Result<CommentEntry> {
        CommentEntry c;
        auto id = unsigned_of(e, "id");
        if (!id) return std::unexpected(std::move(id.error()));
        // Both ids must be unsigned numbers in the JSON but are kept as decimal text.
        c.id = std::to_string(*id);
        auto parent = unsigned_of(e, "parentId");
        if (!parent) return std::unexpected(std::move(parent.error()));
        c.parent_id = std::to_string(*parent);
        auto author = string_of(e, "author");
        if (!author) return std::unexpected(std::move(author.error()));
        c.author = std::move(*author);
        auto html = string_of(e, "html");
        if (!html) return std::unexpected(std::move(html.error()));
        c.text = plain_text_of_html(*html);
        auto resolved = string_of(e, "resolved");
        if (!resolved) return std::unexpected(std::move(resolved.error()));
        // The flag comes as a string, and just the exact text `true` sets it. Any other string
        // counts as unresolved, while a JSON boolean fails the entry.
        c.resolved = *resolved == "true";
        auto date = string_of(e, "dateTime");
        if (!date) return std::unexpected(std::move(date.error()));
        c.date_time = std::move(*date);
        auto anchor = rect_of(e, "anchorPos");
        if (!anchor) return std::unexpected(std::move(anchor.error()));
        c.anchor = *anchor;
        return c;
    });
}

vorn::Result<std::vector<RedlineEntry>> read_redlines(std::string_view json) {
    return read_list<RedlineEntry>(json, "redlines", [](const Json& e) -> vorn::Result<RedlineEntry> {
        RedlineEntry r;
        auto range = string_of(e, "textRange");
        if (!range) return std::unexpected(std::move(range.error()));
        // The text may hold several rectangles separated by semicolons, of which the first is
        // kept: `1,2,3,4; 5,6,7,8` gives {1, 2, 3, 4}. With no semicolon, find returns npos and
        // substr takes the whole text.
        std::string_view first = white_space::trim(std::string_view(*range).substr(0, range->find(';')));
        // A blank first piece is no error and leaves `range` as RedlineEntry initialises it. The
        // member itself must still be present as a string.
        if (!first.empty()) {
            auto rect = read_rect(first);
            if (!rect) return std::unexpected(std::move(rect.error()));
            r.range = *rect;
        }
        auto index = unsigned_of(e, "index");
        if (!index) return std::unexpected(std::move(index.error()));
        r.index = *index;
        // Pairs each JSON name with a pointer to the field it fills, so one loop body serves four
        // required strings. The order decides which absent member is reported first.
        for (auto [name, field] :
             {std::pair{"author", &r.author}, std::pair{"type", &r.type},
              std::pair{"description", &r.description}, std::pair{"dateTime", &r.date_time}}) {
            auto text = string_of(e, name);
            if (!text) return std::unexpected(std::move(text.error()));
            *field = std::move(*text);
        }
        return r;
    });
}

vorn::Result<std::vector<OutlineEntry>> read_outline(std::string_view json) {
    return read_list<OutlineEntry>(json, "outline", [](const Json& e) -> vorn::Result<OutlineEntry> {
        OutlineEntry o;
        auto text = string_of(e, "text");
        if (!text) return std::unexpected(std::move(text.error()));
        o.text = std::move(*text);
        auto level = unsigned_of(e, "level");
        if (!level) return std::unexpected(std::move(level.error()));
        o.level = *level;
        auto rect = rect_of(e, "rect");
        if (!rect) return std::unexpected(std::move(rect.error()));
        o.rect = *rect;
        const Json& current = member(e, "current");
        // Wants a real JSON boolean, so the string "true" is refused here, unlike the `resolved`
        // flag of a comment.
        if (!current.is_boolean()) return bad(fmt::format("no current flag: {}", e.dump()));
        o.current = current.get<bool>();
        return o;
    });
}

vorn::Result<std::vector<BookmarkEntry>> read_bookmarks(std::string_view json) {
    return read_list<BookmarkEntry>(json, "bookmarks", [](const Json& e) -> vorn::Result<BookmarkEntry> {
        BookmarkEntry b;
        auto name = string_of(e, "name");
        if (!name) return std::unexpected(std::move(name.error()));
        b.name = std::move(*name);
        // A bookmark may come without a rectangle. Testing for presence first keeps that apart
        // from a broken one: `"rect": null` is present, goes to rect_of and fails the list.
        if (has_member(e, "rect")) {
            auto rect = rect_of(e, "rect");
            if (!rect) return std::unexpected(std::move(rect.error()));
            b.rect = *rect;
        }
        return b;
    });
}

vorn::Result<DocumentCounts> read_statistics(std::string_view json) {
    auto root = values::parse_engine_json(json, kData);
    if (!root) return std::unexpected(std::move(root.error()));
    DocumentCounts counts;
    struct Field {
        std::string_view part, name;
        std::uint64_t* out;
    };
    // The pointers lead into `counts`, so the loop below fills the result in place. All four
    // numbers are required.
    const Field fields[] = {
        {"document", "words", &counts.document_words},
        {"document", "characters", &counts.document_characters},
        {"selection", "words", &counts.selection_words},
        {"selection", "characters", &counts.selection_characters},
    };
    for (const Field& f : fields) {
        // If the outer part is absent, `member` gives null and the inner lookup then fails as
        // well, so the error names `words` or `characters` and shows `null` as the entry.
        auto n = unsigned_of(member(*root, f.part), f.name);
        if (!n) return std::unexpected(std::move(n.error()));
        *f.out = *n;
    }
    return counts;
}

vorn::Result<std::optional<std::string>> read_formula(std::string_view json) {
    auto root = values::parse_engine_json(json, kData);
    if (!root) return std::unexpected(std::move(root.error()));
    const Json& formula = member(*root, "formula");
    // An absent or null formula is a valid answer and gives an empty optional inside a successful
    // result. An empty string is different: it comes back as a formula with no characters.
    if (formula.is_null()) return std::optional<std::string>();
    if (!formula.is_string()) return bad(fmt::format("a bad formula: {}", formula.dump()));
    return std::optional<std::string>(formula.get<std::string>());
}

// Copies the text between tags, turns breaks and the ends of p and div into newlines, and decodes
// a few entities at the end. `<p>a</p><p>b</p>` first becomes `a\nb\n` and ends as `a\nb`.
std::string plain_text_of_html(std::string_view html) {
    std::string out;
    // True while the last thing seen was a br tag. It keeps a closing p or div from adding a
    // second newline: `a<br></p>b` gives `a\nb`. Text or any other tag clears it.
    bool after_break = false;
    std::size_t at = 0;
    while (true) {
        std::size_t open = html.find('<', at);
        if (open == std::string_view::npos) {
            out += html.substr(at);
            break;
        }
        std::string_view before = html.substr(at, open - at);
        out += before;
        if (!before.empty()) after_break = false;
        std::size_t close = html.find('>', open + 1);
        // A `<` with no later `>` is taken as plain text, so `1 < 2` comes through whole.
        if (close == std::string_view::npos) {
            out += html.substr(open);
            break;
        }
        std::string tag(white_space::trim(html.substr(open + 1, close - open - 1)));
        for (char& c : tag) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // A prefix test, so that `br/` and a br with attributes count too. The tag was trimmed and
        // lowered above.
        if (tag.starts_with("br")) {
            out += '\n';
            after_break = true;
        } else {
            if ((tag == "/p" || tag == "/div") && !after_break) out += '\n';
            after_break = false;
        }
        at = close + 1;
    }
    // Takes off one newline at most, so a further blank line at the end stays.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // Entities wait until the tags are gone, or `&lt;b&gt;` would turn into a tag and be dropped.
    // `&amp;` comes last so that `&amp;lt;` ends as `&lt;` and is not decoded twice into `<`.
    for (auto [entity, text] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                std::pair{"&#39;", "'"}, std::pair{"&nbsp;", " "}, std::pair{"&amp;", "&"}}) {
        out = replace_all(out, entity, text);
    }
    return out;
}

}  // namespace vorn_lok::review
