#pragma once
// The view's tile cache: painted tiles (a stale one stays shown until its replacement arrives), the tiles
// on their way from the lane, the tiles that failed since the last invalidation, and the retired images
// the renderer still has to release. Its operations are the view's (lok_view.hpp, tiles.cpp).
#include <QImage>
#include <QRegion>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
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
    std::uint64_t painted_at = 0;  // the engine event counter the image outside `stale_part` is right at
    // While stale: the pixels that are, the whole tile or strips of it.
    QRegion stale_part;
    // Of those, what went stale out of sight: a frame does not show it before it is painted again.
    QRegion unseen;
    // Of those, what changed for certain: a frame waits a moment for it. An invalidation of everything
    // right after an edit's rectangles (`kEditRepaint`) adds nothing: the engine sends one after a new
    // paragraph, when the paragraph's rectangles are on their way or painted already.
    QRegion changed;
    std::uint64_t changed_at = 0;  // the newest invalidation that added to `changed`
    // The last strip painted into the image and the event counter it was painted at: an invalidation of
    // no more than it that the engine had counted by then is in the image already.
    TilePart patch;
    std::uint64_t patch_at = 0;
    // The image the last frame showed and the pixels patched since, until a frame shows this one.
    std::shared_ptr<const QImage> patched_from;
    TilePart patched;
    bool owned = false;  // the image is a copy the cache made: patched in place while nothing else holds it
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
    // Whether an invalidation newer than `painted_at` touched the tile, or, with a `part` of its `side`
    // pixels, that part of it.
    bool missed(TileKey key, std::uint64_t painted_at, std::optional<TilePart> part = std::nullopt,
                std::uint32_t side = 1) const;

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

// How soon after an invalidation of rectangles one of everything counts as the engine's repaint after that
// edit rather than a change of its own.
inline constexpr std::chrono::milliseconds kEditRepaint{50};

struct TileCache {
    std::unordered_map<TileKey, TileEntry, TileKeyHash> tiles;
    std::unordered_set<TileKey, TileKeyHash> in_flight;
    // Visible tiles an invalidation found on their way: the late reply is dropped and they are asked again.
    std::unordered_set<TileKey, TileKeyHash> requeued;
    std::unordered_set<FailedTile, FailedTileHash> failed;
    std::uint64_t invalidated_at = 0;  // the engine event counter of the newest invalidation applied
    RecentInvalidations recent;
    std::optional<std::chrono::steady_clock::time_point> rectangles_at;  // the newest of rectangles applied
    std::vector<TileKey> visible;                                        // written by prepaint, in its order
    // The visible document area (twips), written by prepaint: of a tile partly out of it, only the part
    // in it is painted again after an invalidation; none paints whole tiles.
    std::optional<client::TwipRect> visible_area;
    vorn_widgets::primitives::retired::RetiredImages retired;
};

// Whether a tile's square and a twip rectangle overlap; touching edges do not.
bool tile_overlaps(TileKey key, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The pixels of a tile of `side` pixels that a twip rectangle touches, out to the nearest pixel edges that
// fall on whole twips, so that a paint of them meets the tile's grid exactly; empty when they do not
// overlap (touching edges do not).
TilePart tile_part_of(TileKey key, const client::TwipRect& rect, std::uint32_t side);

// A square BGRA tile (ARGB32 premultiplied on little-endian) over a paint's pixels, which it holds on to,
// without a copy; none when the pixels end before the tile's last row.
std::shared_ptr<const QImage> tile_image(const TileCut& cut, std::uint32_t side);

}  // namespace vorn_lok::view
