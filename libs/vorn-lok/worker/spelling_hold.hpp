#pragma once
// Online spelling held back while a text document opens. The engine checks the spelling of a whole text
// document in one idle pass that waiting requests do not interrupt (about 0.7 s for 90 pages); right after
// a load it would run before the window asks for the first page's tiles. A loaded text document therefore
// starts with its view's online spelling off and gets it back a short while after its first tile was
// painted, or a while after the load when no tile is asked for. Main thread only.
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/resumable.hpp"

namespace vorn_lok::worker {

// How long after its first painted tile a document gets its spelling back: time for the rest of the first
// screen's tiles, which the view asks for one after another.
inline constexpr std::chrono::milliseconds kSpellingAfterTile{300};
// How long after the load at the latest, for a document nobody paints.
inline constexpr std::chrono::milliseconds kSpellingAfterLoad{1000};

// Holds the spelling of the document just loaded back when it is a text document: the view setting that
// turns it off (an empty object for other documents), which the load passes on with the view's others.
nlohmann::json hold_spelling(std::uint64_t id, const ffi::Document& doc, Clock::time_point now);
// A tile of the document was painted.
void note_tile_painted(std::uint64_t id, Clock::time_point now);
// The document closed: nothing is given back to it.
void forget_held_spelling(std::uint64_t id);
// Gives the spelling back to each open document whose time has come; the next such time, if any.
std::optional<Clock::time_point> release_due_spelling(Clock::time_point now);

}  // namespace vorn_lok::worker
