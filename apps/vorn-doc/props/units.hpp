#pragma once
// The unit conversions between the properties pane and the engine. The engine states and the page, margin
// and spacing commands are in hundredths of a millimetre (hmm), the object-size command takes twips, and the
// fields show centimetres or points.
#include <cstdint>
#include <string_view>

namespace vorn_doc::props {

// (twips × 127 + 36) / 72, truncated toward zero; worked in 64 bits so that no 32-bit value overflows, and
// saturated to the 32-bit range.
std::int32_t twips_to_hmm(std::int32_t twips);

// floor((hmm × 72 + 63) / 127), saturated to the 64-bit range; not a number gives 0.
std::int64_t hmm_to_twips(double hmm);

// Centimetres (× 1440 / 2.54) and points (× 20) to twips, rounded half away from zero, saturated to the
// 32-bit range; not a number gives 0.
std::int32_t cm_to_twips(double cm);
std::int32_t points_to_twips(double points);

// A signed 32-bit decimal with one optional leading "+" or "-" and nothing else around it.
bool parse_i32(std::string_view text, std::int32_t& out);

}  // namespace vorn_doc::props
