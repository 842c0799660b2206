#pragma once
// The document's counts right after typing, without a new snapshot: typing changes the text of the
// paragraphs the cursor is in and nothing else, so the counts move by what those paragraphs of the
// body's plain text (the engine's text export: paragraphs ended by "\r", line breaks "\n") count before
// and after.
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-lok/events/records.hpp"
#include "vorn-lok/worker/counts.hpp"

namespace vorn_lok::worker {

// Whether the undo history moved by typing alone: its newest steps are typing, deleting or
// autocorrection steps, grown from or added on top of the earlier list (newest first), and nothing can
// be redone.
bool moved_by_typing(const std::vector<events::UndoAction>& before,
                     const std::vector<events::UndoAction>& after, bool can_redo);

// The counts of the new plain text from those of the old one, when the two differ in the same number of
// paragraphs (typing within paragraphs); none when paragraphs came or went.
std::optional<TextCounts> counts_after_typing(const TextCounts& before, std::string_view old_plain,
                                              std::string_view new_plain);

}  // namespace vorn_lok::worker
