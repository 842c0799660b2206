/*
 * Keeps two deadlines as tick counts: the end of the hold on the engine's idle work after a load,
 * and the end of the short wait for the paint after an edit. Notes of loads, tiles and requests
 * move them, and the queries compare them with the caller's now, so a deadline runs out by itself
 * without a timer.
 */
#include "vorn-lok/worker/idle_hold.hpp"

#include <atomic>

#include "vorn-lok/client/frames.hpp"

namespace vorn_lok::worker {

namespace {

using client::RequestKind;

// The hold's end on the steady clock, 0 when there is none.
std::atomic<Clock::rep> g_until{0};
// The end of the wait for an edit's paint, 0 when there is none.
std::atomic<Clock::rep> g_follow_up_until{0};

Clock::rep ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

void hold_idle_after_load(Clock::time_point now) { g_until.store(ticks(now + kIdleHoldAfterLoad)); }

void note_tile_for_idle_hold(Clock::time_point now) {
    Clock::rep latest = ticks(now + kIdleHoldAfterTile);
    Clock::rep until = g_until.load();
    // Only brings the end forward: with the end at 1000 ms, a tile at 300 moves it to 400, and one
    // at 350 leaves it there. An ended hold (0) stays ended. A failed exchange reloads until, so
    // an end stored meanwhile is compared afresh.
    while (until > latest && !g_until.compare_exchange_weak(until, latest)) {
    }
}

void end_idle_hold() { g_until.store(0); }

bool keeps_idle_hold(std::uint8_t kind) {
    switch (static_cast<RequestKind>(kind)) {
        case RequestKind::VersionInfo:
        case RequestKind::Open:
        case RequestKind::DocumentSize:
        case RequestKind::SelfCheck:
        case RequestKind::Tile:
        case RequestKind::Command:
        case RequestKind::CommandValues:
        case RequestKind::PageRects:
        case RequestKind::Parts:
        case RequestKind::ViewArea:
        case RequestKind::SelectionText:
        case RequestKind::Author:
        case RequestKind::RequireRevision:
        case RequestKind::Revision:
            return true;
        // A kind not named above ends the hold, and so does a newly added one until it is listed.
        default:
            return false;
    }
}

bool posts_nothing(std::uint8_t kind) {
    return keeps_idle_hold(kind) && static_cast<RequestKind>(kind) != RequestKind::Command;
}

bool follows_at_once(std::uint8_t served, std::uint8_t next) {
    const auto text = static_cast<std::uint8_t>(RequestKind::TextInput);
    const auto tile = static_cast<std::uint8_t>(RequestKind::Tile);
    return static_cast<RequestKind>(next) == RequestKind::Revision || (served == text && next == text) ||
           (served == tile && next == tile);
}

void note_request_for_follow_up(std::uint8_t kind, Clock::time_point now) {
    switch (static_cast<RequestKind>(kind)) {
        case RequestKind::Key:
        case RequestKind::TextInput:
            g_follow_up_until.store(ticks(now + kEditFollowUp));
            break;
        case RequestKind::Tile:
            g_follow_up_until.store(0);
            break;
        default:
            break;
    }
}

bool follow_up_expected(Clock::time_point now) { return ticks(now) < g_follow_up_until.load(); }

std::optional<Clock::time_point> idle_held_until(Clock::time_point now) {
    Clock::rep until = g_until.load();
    // Covers both no hold (0) and one that has run out, whose old value may still be stored.
    if (until <= ticks(now)) return std::nullopt;
    return Clock::time_point(Clock::duration(until));
}

}  // namespace vorn_lok::worker
