/*
 * Walks an HTML block from one "<" to the next, sending text through append_html_piece and tags to
 * the builder's stack. Whitespace and line breaks are not written at once: they wait in the
 * builder's separator until flush_separator writes them before visible text or an inline element.
 * line_segments first pairs the block's lines with source lines, and map_to_source uses those
 * pairs to record where each visible run came from. Text that cannot be mapped is still kept.
 */
#include "vorn-widgets/documents/tree/html_block.hpp"

#include <optional>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/tree/html.hpp"
#include "vorn-widgets/documents/tree/stack.hpp"

namespace vorn_widgets::documents::tree {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::documents::tree::html_block";

// UTF-8 bytes of the form 10xxxxxx continue a character, so an offset that points at one is not a
// character boundary.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Line {
    std::size_t start, end;
};

// Accepts "\n", "\r" and "\r\n", and leaves the ending out of each line. There is always a last
// line, perhaps empty: "a\r\nb" gives 0 to 1 and 3 to 4, and "a\n" gives 0 to 1 and 2 to 2.
std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back({start, i});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back({start, text.size()});
    return lines;
}

bool ends_with_newline(const InlineBuilder& b) { return !b.text.text.empty() && b.text.text.back() == '\n'; }

// A block tag breaks the line: "\n" becomes the pending separator unless the text is empty or already ends a
// line.
void pend_line_break(InlineBuilder& b) {
    // The text already stands at a line start, so a waiting space or break would only add a blank
    // there.
    if (b.text.text.empty() || ends_with_newline(b)) {
        b.separator.reset();
        return;
    }
    // A waiting space is upgraded to a line break but keeps the stack depth noted when it began to
    // wait; elements opened since then still need their start moved.
    if (!b.separator) b.separator_from = b.stack.size();
    b.separator = '\n';
}

void flush_separator(InlineBuilder& b) {
    if (!b.separator) return;
    b.text.text.push_back(*b.separator);
    b.separator.reset();
    // Entries from separator_from on were opened while the separator waited. Their start moves
    // past the character just written, so they do not cover it. If the stack has shrunk below that
    // depth, the loop does nothing.
    for (std::size_t i = b.separator_from; i < b.stack.size(); ++i) b.stack[i].start = b.text.text.size();
}

// References are decoded before whitespace collapses, so "&#10;" collapses like a typed line feed,
// while a no-break space is not HTML white space and stays. Example: in "a  b" the first space
// waits, the second is skipped and "b" writes one space.
void append_html_text(InlineBuilder& b, std::string_view raw) {
    std::string text = decode_references(raw, false);
    // Code and autolinks keep their colons as written.
    if (!b.in_autolink && b.count("code") == 0) text = replace_shortcodes(b.scan, text);
    for (char c : text) {
        if (is_html_space(c)) {
            if (b.separator || b.text.text.empty() || ends_with_newline(b)) continue;
            b.separator = ' ';
            b.separator_from = b.stack.size();
            continue;
        }
        flush_separator(b);
        b.text.text.push_back(c);
    }
}

// `from` and `to` are offsets in the undecoded value, which is what the segments map. The run's
// place in the text is noted before anything is appended, so a separator still waiting lands after
// that point. Blank pieces get no source entry.
void append_html_piece(InlineBuilder& b, std::string_view value, std::size_t from, std::size_t to,
                       const std::vector<LineSegment>& segments) {
    const std::string_view piece = value.substr(from, to - from);
    bool blank = true;
    for (char c : piece)
        if (!is_html_space(c)) blank = false;
    if (!blank) {
        const auto s = map_to_source(segments, from);
        const auto e = map_to_source(segments, to);
        if (s && e)
            b.text.sources.push_back({*s, *e, b.text.text.size(), SourceKind::HtmlText});
        else
            log::warn(target, "markdown: an HTML block's text lost its source");
    }
    append_html_text(b, piece);
}

bool in_list(std::string_view name, const std::vector<std::string_view>& names) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Applies the end tags that HTML lets authors omit: a new "li" ends the previous one, "dd" and
// "dt" end each other, and a paragraph closer ends an open "p".
void open_block_tag(InlineBuilder& b, std::string_view name) {
    std::vector<std::string_view> closes;
    if (name == "li")
        closes = {"li"};
    else if (name == "dd" || name == "dt")
        closes = {"dd", "dt"};
    bool open = false;
    for (std::string_view n : closes) open = open || b.count(n) > 0;
    if (open) {
        for (std::size_t i = b.stack.size(); i > 0; --i) {
            // The name is copied because close_name changes the stack that holds it.
            const std::string entry = b.stack[i - 1].name;
            if (in_list(entry, closes)) {
                close_name(b, entry);
                break;
            }
            // Other block tags end the search, so in "<ul><li>a<ul><li>b" the inner "ul" keeps the
            // outer "li" open. "p", "div" and "address" do not shield it.
            if (is_block_tag(entry) && entry != "p" && entry != "div" && entry != "address") break;
        }
    }
    if (is_paragraph_closer(name) && b.count("p") > 0) {
        // Needed for closers that are no block tags, such as "form", for which no break has been
        // requested yet.
        if (!b.text.text.empty() && !ends_with_newline(b)) {
            if (!b.separator) b.separator_from = b.stack.size();
            b.separator = '\n';
        }
        close_name(b, "p");
    }
}

}  // namespace

// Lines are paired by index; extra lines on either side get no segment. Container prefixes stand
// at the head of a line, so the match runs from the tail: value "b" against source "    b" gives
// common 1, prefix 4 and prefix_last 3.
std::vector<LineSegment> line_segments(std::string_view value, std::string_view source_tail,
                                       std::size_t start) {
    const std::vector<Line> values = lines_of(value);
    const std::vector<Line> sources = lines_of(source_tail);
    std::vector<LineSegment> out;
    for (std::size_t i = 0; i < values.size() && i < sources.size(); ++i) {
        const std::string_view v = value.substr(values[i].start, values[i].end - values[i].start);
        const std::string_view s = source_tail.substr(sources[i].start, sources[i].end - sources[i].start);
        std::size_t common = 0;
        if (s.ends_with(v)) {
            common = v.size();
        } else {
            while (common < v.size() && common < s.size() &&
                   v[v.size() - 1 - common] == s[s.size() - 1 - common])
                ++common;
            // Whole characters only: a shared continuation byte is not a shared character.
            while (common > 0 &&
                   (is_continuation(v[v.size() - common]) || is_continuation(s[s.size() - common])))
                --common;
        }
        LineSegment seg;
        seg.value_start = values[i].start;
        seg.value_end = values[i].end;
        // Line offsets count from the tail's beginning; adding `start` makes them offsets in the
        // whole source.
        seg.source_start = start + sources[i].start;
        seg.common = common;
        seg.prefix = s.size() - common;
        if (seg.prefix > 0) {
            std::size_t last = seg.prefix - 1;
            while (last > 0 && is_continuation(s[last])) --last;
            seg.prefix_last = last;
        }
        out.push_back(seg);
    }
    return out;
}

// An offset equal to a line's end belongs to that line, not the next. Within the shared tail the
// mapping is exact; an offset in the part that differs maps to the head's last character.
std::optional<std::size_t> map_to_source(const std::vector<LineSegment>& segments, std::size_t x) {
    for (const LineSegment& seg : segments) {
        if (seg.value_end < x) continue;
        const std::size_t e = x > seg.value_start ? x - seg.value_start : 0;
        const std::size_t h = (seg.value_end - seg.value_start) - seg.common;
        if (e >= h) return seg.source_start + seg.prefix + (e - h);
        return seg.source_start + seg.prefix_last;
    }
    return std::nullopt;
}

RichText read_html_block(std::string_view value, std::string_view source, std::size_t start) {
    InlineBuilder b;
    b.keep_line_breaks = false;
    std::vector<LineSegment> segments;
    // An offset past the end or inside a character leaves the segments empty, so the text is built
    // without sources. The size comparison comes first because reading source[start] at the end
    // would be out of range.
    if (start <= source.size() && (start == source.size() || !is_continuation(source[start])))
        segments = line_segments(value, source.substr(start), start);

    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t lt = value.find('<', i);
        if (lt == std::string_view::npos) {
            append_html_piece(b, value, i, value.size(), segments);
            break;
        }
        if (lt > i) append_html_piece(b, value, i, lt, segments);
        const std::string_view rest = value.substr(lt);
        if (rest.starts_with("<!--")) {
            const std::size_t close = rest.find("-->", 4);
            // An unclosed comment swallows the rest of the block.
            i = close == std::string_view::npos ? value.size() : lt + close + 3;
            reset(b.scan);
            continue;
        }
        // A "<" that cannot begin a tag is text, as in "3 < 4". The scan is not reset, so the
        // shortcode decision carries across it.
        if (rest.size() == 1 || !(is_ascii_letter(rest[1]) || rest[1] == '/' || rest[1] == '!' || rest[1] == '?')) {
            append_html_piece(b, value, lt, lt + 1, segments);
            i = lt + 1;
            continue;
        }
        const std::optional<std::size_t> length = find_tag_end(rest);
        // A tag that never ends drops everything from its "<" on.
        if (!length) break;
        const std::string_view text = rest.substr(0, *length);
        i = lt + *length;
        const std::optional<Tag> tag = parse_tag(text);
        if (!tag) {
            reset(b.scan);
            continue;
        }
        if (is_raw_text_tag(tag->name)) {
            append_html_piece(b, value, lt, i, segments);
        } else if (is_block_tag(tag->name)) {
            // Comes before the element is opened, so the new entry lies at or above separator_from
            // and its start can be moved past the break.
            pend_line_break(b);
            if (tag->closing) {
                close_name(b, tag->name);
            } else {
                open_block_tag(b, tag->name);
                // "hr" has no content or end tag, so putting it on the stack would leave it open.
                if (tag->name == "hr")
                    reset(b.scan);
                else
                    open_element(b, tag->name, SpanKind::Plain, std::nullopt);
            }
        } else if (!tag->closing && tag->name != "br") {
            // The waiting space is written before an inline element opens and stays outside its
            // span: "a <b>x</b>" has the span 2 to 3.
            if (is_paragraph_closer(tag->name))
                open_block_tag(b, tag->name);
            else
                flush_separator(b);
            read_inline_html(b, text);
        } else {
            // A break replaces a waiting space. Other closing tags leave it waiting, so the space
            // in "<b>x </b>y" is written after the span has closed.
            if (tag->name == "br") b.separator.reset();
            read_inline_html(b, text);
        }
    }
    close_all(b);
    // A member of a local variable is not moved implicitly on return; without std::move the text
    // and its vectors would be copied.
    return std::move(b.text);
}

}  // namespace vorn_widgets::documents::tree
