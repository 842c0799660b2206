#pragma once
// The status bar's word and character counts of a tab. A tab is counted again only when the engine's
// word-count state changed since its last count began, and never twice at once: the office layer calls
// `refresh_word_count` at every event of the tab's view, so the check is cheap and the count runs off the
// UI thread under "the worker lock".
//
//   refresh_word_count(docs, tab.id);        // each view event of the tab
//   status_count_text(*tab->counts);        // "12 words, 60 characters"
#include <QString>

#include <cstdint>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_doc::chrome {

// Starts a count of the tab when its ".uno:StateWordCount" state moved since the last one began.
void refresh_word_count(vorn_office::OfficeHost& host, std::uint64_t tab_id);

// The count's delivery: the counts into the tab (or the engine-error toast), a redraw, then one more
// refresh, so a state change that came during the count leads to exactly one further count.
void apply_word_count(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                      vorn::Result<vorn_lok::review::DocumentCounts> counts);

// The plural text of a count key ("doc.count.word": "1 word", "5 words").
QString count_text(std::string_view key, std::uint64_t n);

// The status item "doc-count": words and characters, or the selected words of all.
QString status_count_text(const vorn_office::WordCounts& counts);

}  // namespace vorn_doc::chrome
