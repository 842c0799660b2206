#pragma once
// What loading, closing and teardown ask of the event store (vorn_lok::events): an entry per registered
// document (made before its callback is registered, dropped after it is unregistered) with the tile geometry
// last passed to setClientZoom and the focused paragraph seeded at load.
#include <cstdint>
#include <string>
#include <utility>

#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/docs.hpp"

namespace vorn_lok::worker {

// Makes the entry, prepares the document for painting and registers its callback.
void register_document(std::uint64_t id, const ffi::Document& doc);
// Unregisters the callback, then drops the entry.
void unregister_document(std::uint64_t id, const ffi::Document& doc);
// Unregisters every open document's callback and empties the store.
void unregister_all(const DocTable& docs);
bool is_registered(std::uint64_t id);

void set_tile_zoom(std::uint64_t id, int tile_pixels, int tile_twips);
// (tile pixels, tile twips); (0, 0) when never set or for an unknown id.
std::pair<int, int> read_tile_zoom(std::uint64_t id);
void seed_focus_paragraph(std::uint64_t id, std::string text);

}  // namespace vorn_lok::worker
