#pragma once
// The size of a selected image or object: ".uno:Size" reads in hmm, the size command takes twips, and the
// side that is not edited follows so that the aspect ratio stays.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace vorn_doc::props {

using TwipSize = std::pair<std::int64_t, std::int64_t>;

// The new width and height in twips when one side (the height when `height`, else the width) becomes `cm`;
// nothing when the size state is unreadable or the new size equals the current one in twips.
std::optional<TwipSize> resized_image(std::string_view size_state, bool height, double cm);

}  // namespace vorn_doc::props
