#pragma once
// The view's tile cache: painted tiles (a stale one stays shown until its replacement arrives), the tiles
// on their way from the lane, the tiles that failed since the last invalidation, and the retired images
// the renderer still has to release. Its operations are the view's (lok_view.hpp, tiles.cpp).
#include <QImage>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vorn-ipc/io.hpp"
#include "vorn-lok/view/tile_key.hpp"
#include "vorn-widgets/primitives/retired.hpp"

namespace vorn_lok::view {

struct TileEntry {
    std::shared_ptr<const QImage> image;
    bool stale = false;
    std::uint64_t painted_at = 0;  // the engine event counter the tile was painted at
};

// A tile whose paint failed while `invalidated_at` had this value.
struct FailedTile {
    TileKey key;
    std::uint64_t at = 0;
    bool operator==(const FailedTile&) const = default;
};

struct FailedTileHash {
    std::size_t operator()(const FailedTile& f) const noexcept {
        return TileKeyHash()(f.key) ^ std::hash<std::uint64_t>()(f.at * 0x9e3779b97f4a7c15ull);
    }
};

struct TileCache {
    std::unordered_map<TileKey, TileEntry, TileKeyHash> tiles;
    std::unordered_set<TileKey, TileKeyHash> in_flight;
    // Visible tiles an invalidation found on their way: the late reply is dropped and they are asked again.
    std::unordered_set<TileKey, TileKeyHash> requeued;
    std::unordered_set<FailedTile, FailedTileHash> failed;
    std::uint64_t invalidated_at = 0;  // the engine event counter of the newest invalidation applied
    std::vector<TileKey> visible;      // written by prepaint, in its order
    vorn_widgets::primitives::retired::RetiredImages retired;
};

// Whether a tile's square and a twip rectangle overlap; touching edges do not.
bool tile_overlaps(TileKey key, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// A square BGRA tile (ARGB32 premultiplied on little-endian) over the reply's pixels, without a copy; none
// when they are too short for the side.
std::shared_ptr<const QImage> tile_image(vorn_ipc::Bytes pixels, std::uint32_t side);

}  // namespace vorn_lok::view
