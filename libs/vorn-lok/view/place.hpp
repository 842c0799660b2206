#pragma once
// The `ViewPlace` of a view: its geometry with the viewport and document size it is read against.
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scroll.hpp"

namespace vorn_lok::view {

inline ViewPlace place_of(LokView& view) {
    return ViewPlace{view.geometry, view.viewport, view.doc_size.width, view.doc_size.height,
                     view.handle().doc_type == 1};
}

inline ViewPlace place_of(const LokView& view) { return place_of(const_cast<LokView&>(view)); }

}  // namespace vorn_lok::view
