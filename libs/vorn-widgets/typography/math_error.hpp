#pragma once
// Why a TeX formula could not be typeset, as an element shows it: the message, and where the TeX parser
// stopped when it said so ("{message} at {position}").
#include <cstdint>
#include <optional>
#include <string>

namespace vorn_widgets::typography::math {

struct TypesetError {
    std::string message;
    // Only a parse failure carries one, counted as the parser counts; later steps (layout, SVG, raster) never
    // do.
    std::optional<std::uint64_t> position;

    std::string text() const;
};

}  // namespace vorn_widgets::typography::math
