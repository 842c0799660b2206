/*
 * Keeps the stack of open inline elements and turns it into spans and links over the text built so
 * far. open_element records the text length as a start, append_text grows the text, and closing
 * stores the range between that start and the current length. The counts map mirrors the stack by
 * name, so a test for an open name needs no search; whatever pushes or pops an entry must change
 * both.
 */
#include "vorn-widgets/documents/tree/stack.hpp"

#include <array>

#include "vorn-base/contract.hpp"

namespace vorn_widgets::documents::tree {

namespace {

void count_down(InlineBuilder& b, const std::string& name) {
    auto it = b.counts.find(name);
    // A missing or zero count means the stack and the counts disagree. Stopping here also keeps
    // the unsigned count from wrapping below zero.
    if (it == b.counts.end() || it->second == 0) vorn::contract_stop("counted");
    --it->second;
}

}  // namespace

std::size_t InlineBuilder::count(std::string_view name) const {
    auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

// Other names, such as "span" or "kbd", end for good when an outer element closes over them.
bool is_reopened_tag(std::string_view name) {
    static constexpr std::array<std::string_view, 9> names = {"a",  "b",    "i",      "s",     "u",
                                                              "em", "code", "strike", "strong"};
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

void open_element(InlineBuilder& b, std::string name, SpanKind kind, std::optional<std::string> url) {
    if (name == "a") close_name(b, "a");
    reset(b.scan);
    // Count first, then move: after the push below, name has been moved from and could no longer
    // serve as the key.
    ++b.counts[name];
    b.stack.push_back({std::move(name), std::move(url), b.text.text.size(), kind});
}

void close_element(InlineBuilder& b, const OpenElement& entry) {
    const std::size_t end = b.text.text.size();
    // No text was added since the element opened, so an empty element leaves neither span nor
    // link.
    if (entry.start >= end) return;
    if (entry.kind != SpanKind::Plain) b.text.spans.push_back({entry.start, end, entry.kind});
    if (entry.url) b.text.links.push_back({entry.start, end, *entry.url});
}

// With "b" then "i" open, closing "b" at length 1 stores both spans up to 1, drops both entries,
// then pushes "i" again with start 1.
void close_name(InlineBuilder& b, std::string_view name) {
    if (b.count(name) == 0) return;
    reset(b.scan);
    std::size_t at = b.stack.size();
    while (at > 0 && b.stack[at - 1].name != name) --at;
    if (at == 0) vorn::contract_stop("a counted name is open");
    --at;
    std::vector<OpenElement> popped(
        std::make_move_iterator(b.stack.begin() + static_cast<std::ptrdiff_t>(at)),
        std::make_move_iterator(b.stack.end()));
    b.stack.resize(at);
    // The pending separator's stack depth may not exceed the shortened stack. This runs before
    // reopened elements are pushed, so they do not raise the limit.
    if (b.separator) b.separator_from = std::min(b.separator_from, b.stack.size());
    for (const OpenElement& e : popped) {
        close_element(b, e);
        count_down(b, e.name);
    }
    // Starts at 1 because popped[0] is the element being closed. Reopened entries keep their
    // order, kind and url but start at the current end, so they store nothing unless more text
    // follows.
    for (std::size_t i = 1; i < popped.size(); ++i) {
        if (!is_reopened_tag(popped[i].name)) continue;
        ++b.counts[popped[i].name];
        b.stack.push_back({popped[i].name, popped[i].url, b.text.text.size(), popped[i].kind});
    }
}

void close_all(InlineBuilder& b) {
    for (auto it = b.stack.rbegin(); it != b.stack.rend(); ++it) close_element(b, *it);
    b.stack.clear();
    b.counts.clear();
}

void append_text(InlineBuilder& b, std::string_view text) {
    std::string replaced;
    if (!b.in_autolink && b.count("code") == 0) {
        // The result is held in replaced, declared outside this block, because text becomes a view
        // of it and is read until the function ends.
        replaced = replace_shortcodes(b.scan, text);
        text = replaced;
    }
    const char line = b.keep_line_breaks ? '\n' : ' ';
    std::string& out = b.text.text;
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skips the "\n" of a "\r\n" pair so that the pair yields one line character, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(line);
        } else if (c == '\n') {
            out.push_back(line);
        } else {
            out.push_back(c);
        }
    }
}

std::string superscript_digits(std::string_view digits) {
    static constexpr std::array<std::string_view, 10> sup = {
        "\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074", "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string out;
    // Characters that are not decimal digits are dropped, so "1a2" gives the same result as "12".
    for (char c : digits)
        if (c >= '0' && c <= '9') out.append(sup[static_cast<std::size_t>(c - '0')]);
    return out;
}

}  // namespace vorn_widgets::documents::tree
