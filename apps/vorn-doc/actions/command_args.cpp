#include "vorn-doc/actions/command_args.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace vorn_doc::actions {

namespace {

// std::round rounds halves away from zero; the bounds are compared in double, where the upper one rounds up.
template <typename Int>
Int rounded_within(double value) {
    if (std::isnan(value)) return 0;
    double r = std::round(value);
    if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

}  // namespace

std::string whole_number_text(double value) { return fmt::format("{}", rounded_within<std::int64_t>(value)); }

std::string bool_text(bool value) { return value ? "true" : "false"; }

std::int32_t twips(double value) { return rounded_within<std::int32_t>(value); }

std::int32_t points_to_twips(double points) { return twips(points * 20.0); }

std::int32_t centimetres_to_twips(double centimetres) { return twips(centimetres * 1440.0 / 2.54); }

}  // namespace vorn_doc::actions
