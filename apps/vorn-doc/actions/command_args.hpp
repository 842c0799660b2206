#pragma once
// The texts the window passes as command arguments: the command table parses each by its argument spec, so
// numbers go as plain decimals without a fraction, booleans as "true"/"false" and lengths in twips.
#include <cstdint>
#include <string>

namespace vorn_doc::actions {

// Rounded half away from zero (2.5 gives "3", -2.5 gives "-3"), limited to the signed 64-bit range; a value
// that is not a number gives "0".
std::string whole_number_text(double value);
std::string bool_text(bool value);

// Lengths in twips, the nearest whole number (halves away from zero) limited to the signed 32-bit range; a
// value that is not a number gives 0.
std::int32_t twips(double value);
std::int32_t points_to_twips(double points);
std::int32_t centimetres_to_twips(double centimetres);

}  // namespace vorn_doc::actions
