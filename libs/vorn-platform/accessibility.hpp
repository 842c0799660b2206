#pragma once
// Whether the user wants reduced motion: VORN_REDUCE_MOTION, then the motion setting, then the desktop's
// animation setting; full motion when none of them says.
#include "vorn-platform/settings.hpp"

namespace vorn_platform::accessibility {

// Asks the desktop on every call, also when the variable or the setting decides.
bool reduce_motion_wanted(settings::Motion motion);

}  // namespace vorn_platform::accessibility
