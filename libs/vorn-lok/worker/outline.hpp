#pragma once
// The document's headings for the navigator (".uno:Outline", which LibreOffice 25.2 does not
// answer): their text and level from a flat ODF snapshot, their place from the reads view, and the current
// flag on the heading the user's cursor is in or after.
#include <optional>
#include <string>
#include <vector>

#include "vorn-lok/worker/flat_text.hpp"
#include "vorn-lok/worker/reads_view.hpp"

namespace vorn_lok::worker {

struct PlacedHeading {
    FlatHeading heading;
    TwipRect rect;  // the cursor's place at the start of the heading
};

// Places each heading in document order: a heading whose text no other heading has by a jump to it, the
// others by a search for their whole paragraph onward from the heading before. A heading that cannot be
// placed (an empty one, or one whose text the engine shows otherwise) is left out and logged.
std::vector<PlacedHeading> place_headings(const std::vector<FlatHeading>& headings, ReadsView& view);

// The JSON that the outline reader takes; the current heading is the last one that starts above or on the
// cursor's line; none is current before the first heading or without a cursor.
std::string outline_json(const std::vector<PlacedHeading>& headings, const std::optional<TwipRect>& cursor);

// A rectangle as the readers take it: "x, y, width, height".
std::string rect_text(const TwipRect& rect);

}  // namespace vorn_lok::worker
