#pragma once
// The room around each table border handle, from which the document view sizes its grab area so that
// neighbouring handles do not overlap.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorn_lok::view::borders {

// The handle's kind and the index of its table entry, as the document view numbers them.
struct BorderHandleId {
    std::uint32_t kind = 0;
    std::uint32_t index = 0;
    bool operator==(const BorderHandleId&) const = default;
};

struct BorderHandle {
    BorderHandleId id;
    std::int32_t position = 0;  // twips along the handle's axis
};

struct BorderSpan {
    BorderHandleId id;
    std::int32_t position = 0;
    std::int32_t extent_start = 0;
    std::int32_t extent_end = 0;
    std::int32_t span = 0;  // the smaller gap to a neighbour; 2147483647 with no neighbour
    bool operator==(const BorderSpan&) const = default;
};

// Handles in order along one axis; the leading position (when given) is the first handle's neighbour before
// it. Positions are used as given, unsorted.
std::vector<BorderSpan> border_spans(std::span<const BorderHandle> handles,
                                     std::optional<std::int32_t> leading, std::int32_t extent_start,
                                     std::int32_t extent_end);

}  // namespace vorn_lok::view::borders
