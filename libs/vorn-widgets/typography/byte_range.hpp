#pragma once
// A byte range into UTF-8 text (start inclusive, end exclusive), on character boundaries: the form in which
// the fuzzy matcher reports what it matched and in which menu rows and highlighted labels take emphasis.
#include <cstdint>
#include <vector>

namespace vorn_widgets::typography {

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const ByteRange&) const = default;
};

using ByteRanges = std::vector<ByteRange>;

}  // namespace vorn_widgets::typography
