#pragma once
// The worker's pixel output: tiles, whole-part pictures, and slides rendered as layers that wait in the
// slide-layer store (behind "the layers lock") until their pieces are taken.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

inline constexpr std::uint64_t kTileBytesMax = 67'108'848;
inline constexpr std::uint64_t kPartPixelsMax = 16'777'212;
inline constexpr std::uint64_t kSlideBudget = 536'870'912;

// The pixel count of a tile whose geometry the protocol accepts, else none.
std::optional<std::uint64_t> tile_pixels(std::int64_t width, std::int64_t height, std::uint64_t pixel_width,
                                         std::uint64_t pixel_height);
// The slide's "hash" from the presentation JSON; "no such slide" when it has none as a text.
vorn::Result<std::string> slide_hash(std::string_view presentation, std::uint64_t part);

// The layer buffers of a document, in layer order; none for a layer without pixels.
using SlideLayerBuffers = std::vector<std::optional<std::vector<std::uint8_t>>>;
// Replaces the document's waiting layers.
void keep_slide_layers(std::uint64_t doc, SlideLayerBuffers layers);
// Removes the document's waiting layers (its close calls this).
void drop_slide_layers(std::uint64_t doc);
struct LayerPiece {
    std::uint64_t total = 0;
    std::vector<std::uint8_t> piece;
};
// The piece from `offset`, at most 16 MiB; a layer whose last piece is taken goes, and with the last
// layer the document's list. A piece that does not exist drops the whole list and fails.
vorn::Result<LayerPiece> take_piece(std::uint64_t doc, std::uint64_t layer, std::uint64_t offset);

Reply paint_tile(const ffi::Office& office, Payload payload);  // 12
// Takes a tile reply's buffer once it is written, for the next tile to paint into: a 1024 px tile's 4 MiB
// would otherwise be mapped fresh (and zeroed by the kernel) for each tile and unmapped after it, which costs
// more than the paint. Buffers of tiles over 2048 px are let go. `lent`: the output took the pixels by
// reference (`Writer::write_lent`), so the buffer is painted into again, or let go, only once the output's
// `lent_taken` says the reader has them. The dispatcher's thread only, under "the output lock".
void keep_tile_buffer(std::vector<std::uint8_t> sent, bool lent);
// Whether a tile reply's buffer may be lent to the output: keep_tile_buffer will keep it, so nothing frees
// or reuses it while the pipe holds its pages.
bool tile_buffer_lendable(const std::vector<std::uint8_t>& sent);
Reply paint_part_picture(const ffi::Office& office, Payload payload);  // 31
Reply serve_slide_layers(const ffi::Office& office, Payload payload);  // 32
Reply take_layer_piece(const ffi::Office& office, Payload payload);    // 35

}  // namespace vorn_lok::worker
