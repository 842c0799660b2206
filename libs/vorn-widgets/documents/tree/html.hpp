#pragma once
// HTML inside markdown: reading one tag, decoding character references, and applying one inline HTML
// fragment (a tag, a comment, a declaration) to the styled text being built.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-widgets/documents/tree/stack.hpp"

namespace vorn_widgets::documents::tree {

// HTML's white space: tab, line feed, form feed, carriage return and space.
inline bool is_html_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Tag {
    std::string name;  // lower-cased
    std::vector<std::pair<std::string, std::string>> attributes;
    bool closing = false;
};

// The tag that makes up `text` (trimmed), or none for comments, declarations and other text.
std::optional<Tag> parse_tag(std::string_view text);
// The length of the tag that begins `text` (which begins with "<"), up to and including its ">".
std::optional<std::size_t> find_tag_end(std::string_view text);
// `text` with its character references replaced; attribute values follow the stricter attribute rules.
std::string decode_references(std::string_view text, bool in_attribute);

SpanKind span_kind_of(std::string_view name);
bool is_block_tag(std::string_view name);
bool is_paragraph_closer(std::string_view name);
bool is_raw_text_tag(std::string_view name);

// One inline HTML node's value applied to the builder: style tags open and close spans, "br" breaks the
// line, raw-text tags show as text, everything else leaves no trace.
void read_inline_html(InlineBuilder& builder, std::string_view value);

}  // namespace vorn_widgets::documents::tree
