#pragma once
// Semantic versions (major.minor.patch, an optional pre-release after "-" and build metadata after "+") with
// their precedence order; build metadata breaks the last tie.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_platform::update::semver {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;    // dot-separated identifiers, empty: a release
    std::vector<std::string> build;  // dot-separated identifiers

    static vorn::Result<Version> parse(std::string_view text);
    std::string text() const;
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

}  // namespace vorn_platform::update::semver
