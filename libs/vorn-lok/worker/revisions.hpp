#pragma once
// Document ids and revisions. Every request that may change a document raises its revision before it is
// handled; commands that name an item by position travel with the revision they were read at and are
// refused ("stale: ...") when the document has moved on. Two more numbers tell what kind of edit came:
// the text revision moves with every edit but a cursor key (an arrow, Home, End, Page Up or Down, with
// Shift or Ctrl), which changes nothing in the document; the style revision with every edit but typing:
// text input, the pointer, cursor keys and keys that insert or delete text (no Ctrl or Alt chord, no Tab,
// no function key). Typing puts no paragraph style or outline level on a paragraph but what a new
// paragraph takes from its neighbour.
#include <cstdint>
#include <span>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::worker {

// A fresh id (high half a per-process salt, low half a count from 1) entered at revision 0.
std::uint64_t new_document();
// NotFound "no such document" when the id has no entry.
vorn::Result<std::uint64_t> revision_of(std::uint64_t doc);
// NotFound "no such document" when the id has no entry.
vorn::Result<std::uint64_t> text_revision_of(std::uint64_t doc);
// NotFound "no such document" when the id has no entry.
vorn::Result<std::uint64_t> style_revision_of(std::uint64_t doc);
// Raises the revision of the document named first in the payload when the kind is an editing kind; a
// pointer move with no button held is no edit. Raises the text and the style revision too as the header
// tells. Never fails.
void bump_revision(std::uint8_t kind, std::span<const std::uint8_t> payload);
void forget_revision(std::uint64_t doc);

// Kind 34: the current revision as a number.
vorn::Result<std::vector<std::uint8_t>> serve_revision(std::span<const std::uint8_t> payload);
// Kind 33: empty when the document is still at the revision given.
vorn::Result<std::vector<std::uint8_t>> require_revision(std::span<const std::uint8_t> payload);

}  // namespace vorn_lok::worker
