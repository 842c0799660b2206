#pragma once
// The state that turns a run of inline content into one `RichText`: the open-element stack shared by the
// markdown walker and the HTML readers, and the text rule for plain text.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/documents/tree/emoji.hpp"
#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::tree {

struct OpenElement {
    std::string name;
    std::optional<std::string> url;
    std::size_t start = 0;
    SpanKind kind = SpanKind::Plain;
};

struct InlineBuilder {
    RichText text;
    std::vector<OpenElement> stack;
    std::map<std::string, std::size_t, std::less<>> counts;
    std::optional<char> separator;  // whitespace pending inside an HTML block
    std::size_t separator_from = 0;
    ShortcodeScan scan;
    bool in_autolink = false;
    bool in_cell = false;
    bool keep_line_breaks = true;

    std::size_t count(std::string_view name) const;
};

// Opens an element at the current end of the text ("a" first closes an open "a": links do not nest).
void open_element(InlineBuilder& b, std::string name, SpanKind kind, std::optional<std::string> url);
// Stores the span and link of an entry that has content; an empty one leaves nothing.
void close_element(InlineBuilder& b, const OpenElement& entry);
// Ends the most recent element of that name and those opened after it, then opens again the later ones
// whose names are reopened after an implied end. A name that is not open does nothing.
void close_name(InlineBuilder& b, std::string_view name);
// Closes every element still open, innermost first, and empties the stack.
void close_all(InlineBuilder& b);
// The text rule of the markdown walker: shortcodes replaced (not in autolinks or code), line endings made
// "\n" (or spaces when line breaks are not kept).
void append_text(InlineBuilder& b, std::string_view text);
// Decimal digits as superscript digits ("12" -> "¹²").
std::string superscript_digits(std::string_view digits);
bool is_reopened_tag(std::string_view name);

}  // namespace vorn_widgets::documents::tree
