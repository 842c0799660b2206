#pragma once
// Reading pieces of the markdown source: the content of a code span or dollar formula between its fences,
// where a fenced code block's code begins, and Unicode-whitespace trimming of UTF-8 text.
#include <cstddef>
#include <string_view>
#include <utility>

namespace vorn_widgets::documents::tree {

struct ByteRange {
    std::size_t start = 0, end = 0;
    bool operator==(const ByteRange&) const = default;
};

// The range inside the fences: the runs of `fence` at both ends skipped, then one space or line ending
// dropped at each end when both ends have one and the content is not only those.
ByteRange fence_content(std::string_view source, ByteRange range, char fence);
// Where a code block's code begins: a fenced block's second line (its end when it has one line only), an
// indented block's own start.
std::size_t code_content_start(std::string_view source, std::size_t start, std::size_t end);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode(std::string_view text);
bool is_blank(std::string_view text);

}  // namespace vorn_widgets::documents::tree
