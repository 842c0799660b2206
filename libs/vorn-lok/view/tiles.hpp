#pragma once
// The view's tile cache: painted tiles (a stale one stays shown until its replacement arrives), the tiles
// on their way from the lane, the tiles that failed since the last invalidation, and the retired images
// the renderer still has to release. Its operations are the view's (lok_view.hpp, tiles.cpp).
#include <QImage>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vorn-ipc/io.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/view/lane.hpp"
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

// The invalidations applied lately, to tell whether a tile painted at an older event counter missed one
// that touched it. The oldest are forgotten; a tile older than those counts as having missed one.
class RecentInvalidations {
  public:
    void add(std::uint64_t counter, bool everything, std::span<const client::TwipRect> rects);
    // Whether an invalidation newer than `painted_at` touched the tile.
    bool missed(TileKey key, std::uint64_t painted_at) const;

  private:
    struct Entry {
        std::uint64_t counter = 0;
        client::TwipRect rect;
    };
    static constexpr std::size_t kKept = 512;
    std::deque<Entry> entries_;        // oldest first
    std::uint64_t everything_at_ = 0;  // the newest invalidation of everything
    std::uint64_t forgotten_at_ = 0;   // the newest counter among the entries no longer kept
};

struct TileCache {
    std::unordered_map<TileKey, TileEntry, TileKeyHash> tiles;
    std::unordered_set<TileKey, TileKeyHash> in_flight;
    // Visible tiles an invalidation found on their way: the late reply is dropped and they are asked again.
    std::unordered_set<TileKey, TileKeyHash> requeued;
    std::unordered_set<FailedTile, FailedTileHash> failed;
    std::uint64_t invalidated_at = 0;  // the engine event counter of the newest invalidation applied
    RecentInvalidations recent;
    std::vector<TileKey> visible;  // written by prepaint, in its order
    vorn_widgets::primitives::retired::RetiredImages retired;
};

// Whether a tile's square and a twip rectangle overlap; touching edges do not.
bool tile_overlaps(TileKey key, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// A square BGRA tile (ARGB32 premultiplied on little-endian) over the reply's pixels, without a copy; none
// when they are too short for the side.
std::shared_ptr<const QImage> tile_image(vorn_ipc::Bytes pixels, std::uint32_t side);
// The same over a tile cut from a paint of several, which it holds on to; none when the paint's pixels end
// before the tile's last row.
std::shared_ptr<const QImage> tile_image(const TileCut& cut, std::uint32_t side);

}  // namespace vorn_lok::view
