#pragma once
// The platform services' tests read what the captured log holds.
#include <string>
#include <vector>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_platform::testing {

// The messages of the captured records so far, oldest first.
inline std::vector<std::string> logged_messages() {
    std::vector<std::string> out;
    for (const auto& r : logging::capture_log::records()) out.push_back(r.message);
    return out;
}

}  // namespace vorn_platform::testing
