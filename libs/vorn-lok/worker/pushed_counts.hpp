#pragma once
// The document's counts as the engine itself keeps them. LibreOffice 25.2 answers no
// ".uno:WordCount", but it pushes the text of its status bar's count as the state of ".uno:StateWordCount":
// "9 words, 42 characters" for the document, or "Selected: 2 words, 10 characters" while words are
// selected (numbers with thousands separators: "68,200 words"). Those are its own statistics, the ones it
// stores as the document's word and character counts when it saves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_lok::worker {

struct PushedCount {
    bool selected = false;  // a "Selected: " count of the selection, not of the document
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    bool operator==(const PushedCount&) const = default;
};

// The JSON of the counts reader ({"document": {...}, "selection": {...}}).
std::string counts_json(const PushedCount& document, const PushedCount& selection);

// Reads a pushed ".uno:StateWordCount" text; another text fails with "not a word count: {}".
vorn::Result<PushedCount> read_pushed_count(std::string_view state);

// The counts' JSON from the last pushed count and the last pushed count of the document (none when the
// engine has pushed only selection counts so far).
vorn::Result<std::string> pushed_statistics(std::string_view last, std::optional<std::string_view> document);

}  // namespace vorn_lok::worker
