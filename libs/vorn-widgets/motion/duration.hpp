#pragma once
// The reduced-motion rule and the small change trackers of animated widgets.
#include <chrono>
#include <cstdint>

namespace vorn_widgets::motion {

// 1 ms while the theme's reduced-motion flag is set, else `d`.
std::chrono::nanoseconds duration(std::chrono::nanoseconds d);

// Counts the changes of a flag since its first value; an animated widget keys its animation by the count, and
// a count of 0 draws the settled state.
class Changes {
  public:
    std::uint64_t track(bool value);

  private:
    bool seen_ = false;
    bool last_ = false;
    std::uint64_t count_ = 0;
};

// A value the widget may change itself, re-seeded whenever its owner passes a new seed.
class Seeded {
  public:
    explicit Seeded(bool seed) : seed_(seed), value(seed) {}
    Seeded& track(bool seed);

  private:
    bool seed_;

  public:
    bool value;
};

}  // namespace vorn_widgets::motion
