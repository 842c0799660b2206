#pragma once
// An HTML block of a markdown text read as styled text: tags become spans and line breaks, comments and
// unknown tags disappear, references are decoded and whitespace collapses as a browser collapses it. Each
// run of visible text keeps where it stands in the markdown source, across the container prefixes ("> ",
// list indentation) that the parser took off the block's lines.
#include <cstddef>
#include <string_view>
#include <vector>

#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::tree {

// One line of the block's value paired with the source line that holds it.
struct LineSegment {
    std::size_t value_start = 0, value_end = 0;
    std::size_t source_start = 0;
    std::size_t prefix = 0;       // bytes of the source line's head with no counterpart in the value line
    std::size_t common = 0;       // bytes of the tail the two lines share
    std::size_t prefix_last = 0;  // where, in the source line, the head's last character begins
};

std::vector<LineSegment> line_segments(std::string_view value, std::string_view source_tail,
                                       std::size_t start);
// The source offset of value offset `x`, or none past the last segment.
std::optional<std::size_t> map_to_source(const std::vector<LineSegment>& segments, std::size_t x);

// `value`: the block as the parser gives it; `start`: its offset in `source`.
RichText read_html_block(std::string_view value, std::string_view source, std::size_t start);

}  // namespace vorn_widgets::documents::tree
