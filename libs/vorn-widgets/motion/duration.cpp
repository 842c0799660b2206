/*
 * Shortens durations to 1 ms under reduced motion and follows bools for changes.
 */
#include "vorn-widgets/motion/duration.hpp"

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::motion {

std::chrono::nanoseconds duration(std::chrono::nanoseconds d) {
    return theme::Theme::global().reduced_motion ? std::chrono::milliseconds(1) : d;
}

// The first value is only a baseline: true, true, false counts one change.
std::uint64_t Changes::track(bool value) {
    if (!seen_) {
        seen_ = true;
        last_ = value;
    } else if (value != last_) {
        last_ = value;
        ++count_;
    }
    return count_;
}

// An unchanged seed leaves `value` as it was set since.
Seeded& Seeded::track(bool seed) {
    if (seed != seed_) seed_ = value = seed;
    return *this;
}

}  // namespace vorn_widgets::motion
