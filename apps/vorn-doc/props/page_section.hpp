#pragma once
// The page section's own text: the shown page's sides as the paper select's placeholder when no paper of
// the table matches ("21.00 × 29.70 cm").
#include <QString>

#include "vorn-doc/props/page.hpp"

namespace vorn_doc::props {

QString page_size_text(const PageState& page);

}  // namespace vorn_doc::props
