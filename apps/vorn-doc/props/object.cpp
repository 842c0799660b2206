/*
 * Scales both sides of an image by the ratio of the typed length to the edited side, and compares
 * in twips so that a change lost in rounding yields nothing.
 */
#include "vorn-doc/props/object.hpp"

#include "vorn-doc/props/page.hpp"
#include "vorn-doc/props/units.hpp"

namespace vorn_doc::props {

std::optional<TwipSize> resized_image(std::string_view size_state, bool height, double cm) {
    const auto size = parse_size(size_state);
    if (!size) return std::nullopt;
    const double w = size->first;
    const double h = size->second;
    // Centimetres become hmm by 1000: a width of 6 cm on 4000 by 2000 gives 1.5, so 6000 by 3000.
    const double factor = cm * 1000 / (height ? h : w);
    const TwipSize old{hmm_to_twips(w), hmm_to_twips(h)};
    const TwipSize next{hmm_to_twips(factor * w), hmm_to_twips(factor * h)};
    if (next == old) return std::nullopt;
    return next;
}

}  // namespace vorn_doc::props
