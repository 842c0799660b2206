#pragma once
// The engine's idle work held back while a new document's first page is asked for. Right after a load the
// engine starts, in its idle time, the word completion's collection of the document's words (one piece of
// 0.1-0.2 s for 90 pages) and the word count (parts of about 20 ms, 0.3 s for 90 pages). Handed the thread
// between two requests, it runs one such piece first, and the window's reads of the new document, its view's
// set-up and its first tiles are some 40 requests, one after another. So for a short while after a load the
// poll callback serves the requests that follow one another within one call, and the any-input callback
// says that input waits, which makes the engine come back to the poll between its tasks while a request
// waits for it. The hold ends a little after the first painted tile, at the first input for the engine
// (typing must reach it at once), once no request came for a moment, or at the latest a second after the
// load. Any thread may ask whether the hold lasts; the rest is the main thread's.
#include <chrono>
#include <cstdint>
#include <optional>

#include "vorn-lok/worker/resumable.hpp"

namespace vorn_lok::worker {

// The longest hold, for a document nobody paints.
inline constexpr std::chrono::milliseconds kIdleHoldAfterLoad{1000};
// How long it lasts after a painted tile: the rest of the first screen's tiles come right after.
inline constexpr std::chrono::milliseconds kIdleHoldAfterTile{100};
// How long the poll waits for the next request before the hold ends.
inline constexpr std::chrono::milliseconds kIdleHoldQuiet{150};

// A document was loaded: the hold starts (again).
void hold_idle_after_load(Clock::time_point now);
// A tile was painted: the hold ends `kIdleHoldAfterTile` after it at the latest.
void note_tile_for_idle_hold(Clock::time_point now);
void end_idle_hold();
// Whether a request of `kind` lets the hold go on: reads, tiles and the view's set-up do; input, saves and
// closes, which give the engine work to do at once, end it.
bool keeps_idle_hold(std::uint8_t kind);
// Whether the next request may follow one of `kind` before the engine has had the thread: only after those
// that leave the engine nothing to do. A named command is posted to the engine, which must run it before
// the request after it (a save, say) is served.
bool posts_nothing(std::uint8_t kind);
// Whether a request of kind `next` that already waits may be served right after one of kind `served`
// before the engine has had the thread: a revision read after anything (it reads the worker's own count,
// moved when the request before was taken), and text input after text input, which the engine runs within
// the call that hands it over: a typed letter's text, the end of its composition and the revision read come
// together, and the engine's work after an edit (command states, idle layout) runs once for the three;
// and a paint after a paint, which the view sends together when it asks for several parts of its tiles.
bool follows_at_once(std::uint8_t served, std::uint8_t next);
// The hold's end while it lasts.
std::optional<Clock::time_point> idle_held_until(Clock::time_point now);

// After a typed key the window asks for the tiles of the engine's invalidation about a millisecond later.
// Until that paint is asked for, or `kEditFollowUp` at the most, the any-input callback says that input
// waits: the engine's idle work after an edit (its passes over the whole document, a millisecond and more in
// a long one before it looks for input) then does not start just before the paint.
inline constexpr std::chrono::milliseconds kEditFollowUp{4};
// A request of `kind` was taken: a key or text starts the wait for its paint, a paint ends it.
void note_request_for_follow_up(std::uint8_t kind, Clock::time_point now);
bool follow_up_expected(Clock::time_point now);

}  // namespace vorn_lok::worker
