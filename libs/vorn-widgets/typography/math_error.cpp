/*
 * Builds the shown error text, adding the position whenever one is set, even zero.
 */
#include "vorn-widgets/typography/math_error.hpp"

#include <fmt/format.h>

namespace vorn_widgets::typography::math {

std::string TypesetError::text() const {
    if (!position) return message;
    return fmt::format("{} at {}", message, *position);
}

}  // namespace vorn_widgets::typography::math
