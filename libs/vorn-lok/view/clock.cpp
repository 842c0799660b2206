/*
 * Times one edit at a time and logs the milliseconds when its tile is drawn. The edit's result and
 * the pushed state may come in either order, so whichever completes the pair sets the target
 * counter; a tile must then be armed before its paint can end the measurement.
 */
#include "vorn-lok/view/clock.hpp"

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

void EditClock::edit_pushed(Instant now) {
    if (state_ != State::Idle) return;
    state_ = State::Started;
    start_ = now;
    // The last target outlives the return to idle; kept, it would let arm_with accept a tile
    // before this edit's result is in.
    target_counter_.reset();
}

void EditClock::edit_applied(std::optional<std::uint64_t> revision) {
    if (state_ != State::Started) return;
    if (!revision) {
        state_ = State::Idle;
        return;
    }
    state_ = State::WaitingForTile;
    target_revision_ = *revision;
    // A state already at revision 7 with 40 events serves a result of revision 6 at once: the
    // target becomes 40.
    if (state_revision_ >= target_revision_) target_counter_ = state_events_;
}

void EditClock::state_pushed(std::uint64_t revision, std::uint64_t events) {
    state_revision_ = revision;
    state_events_ = events;
    if (state_ == State::WaitingForTile && !target_counter_ && revision >= target_revision_)
        target_counter_ = events;
}

bool EditClock::arm_with(std::uint64_t paint_counter, const std::shared_ptr<const QImage>& image) {
    if (state_ == State::Idle || !target_counter_ || paint_counter < *target_counter_) return false;
    armed_ = image;
    return true;
}

void EditClock::tile_painted(const std::shared_ptr<const QImage>& image, Instant now) {
    // Compares pointers, not pixels; an image replaced by a later arming no longer ends the wait.
    if (!armed_ || armed_ != image) return;
    armed_.reset();
    if (state_ == State::Idle) return;
    state_ = State::Idle;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    vorn_platform::logging::debug("vorn_lok::view::clock", "lok: edit to tile {} ms", ms);
}

}  // namespace vorn_lok::view
