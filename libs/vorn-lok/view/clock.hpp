#pragma once
// How long an edit takes to show: from the first editing input pushed while idle, through its result's
// revision and the pushed state at that revision, to the first paint of a tile painted at or after that
// state's event counter ("lok: edit to tile {} ms").
#include <QImage>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace vorn_lok::view {

class EditClock {
  public:
    enum class State { Idle, Started, WaitingForTile };
    using Instant = std::chrono::steady_clock::time_point;

    // An editing input was pushed; only an idle clock starts.
    void edit_pushed(Instant now);
    // The result of an editing input: with its revision the clock waits for a tile, without it goes idle.
    void edit_applied(std::optional<std::uint64_t> revision);
    // A pushed state that changed tiles.
    void state_pushed(std::uint64_t revision, std::uint64_t events);
    // Whether a fresh tile painted at this event counter ends the wait; the clock is then armed with it.
    bool arm_with(std::uint64_t paint_counter, const std::shared_ptr<const QImage>& image);
    // The paint step drew this image: the armed one ends the measurement.
    void tile_painted(const std::shared_ptr<const QImage>& image, Instant now);

    State state() const { return state_; }
    bool armed() const { return armed_ != nullptr; }
    std::optional<std::uint64_t> target_counter() const { return target_counter_; }

  private:
    State state_ = State::Idle;
    Instant start_{};
    std::uint64_t target_revision_ = 0;
    std::optional<std::uint64_t> target_counter_;
    std::uint64_t state_revision_ = 0;
    std::uint64_t state_events_ = 0;
    std::shared_ptr<const QImage> armed_;
};

}  // namespace vorn_lok::view
