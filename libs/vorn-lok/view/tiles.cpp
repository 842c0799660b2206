#include "vorn-lok/view/tiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorn-base/contract.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kTilesTarget = "vorn_lok::view::tiles";

}  // namespace

std::uint32_t tile_pixels(float zoom, float scale) {
    const float side = std::round(scale * (static_cast<float>(kTileTwips) * zoom / 15.0f));
    if (!(side >= 1.0f)) return 1;  // also NaN
    if (side >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(side);
}

bool tile_overlaps(TileKey key, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    const std::int64_t tx = std::int64_t(key.column) * kTileTwips;
    const std::int64_t ty = std::int64_t(key.row) * kTileTwips;
    return x < tx + kTileTwips && tx < std::int64_t(x) + width && y < ty + kTileTwips &&
           ty < std::int64_t(y) + height;
}

void RecentInvalidations::add(std::uint64_t counter, bool everything,
                              std::span<const client::TwipRect> rects) {
    if (everything) {
        everything_at_ = counter;
        entries_.clear();
        return;
    }
    for (const auto& r : rects) entries_.push_back({counter, r});
    while (entries_.size() > kKept) {
        forgotten_at_ = std::max(forgotten_at_, entries_.front().counter);
        entries_.pop_front();
    }
}

bool RecentInvalidations::missed(TileKey key, std::uint64_t painted_at) const {
    if (painted_at < everything_at_ || painted_at < forgotten_at_) return true;
    for (auto it = entries_.rbegin(); it != entries_.rend() && it->counter > painted_at; ++it)
        if (tile_overlaps(key, it->rect.x, it->rect.y, it->rect.width, it->rect.height)) return true;
    return false;
}

std::shared_ptr<const QImage> tile_image(vorn_ipc::Bytes pixels, std::uint32_t side) {
    const std::uint64_t need = std::uint64_t(side) * side * 4;
    if (side > 46340 || pixels.size() < need) return nullptr;  // 46341² × 4 no longer fits an int
    auto* owned = new vorn_ipc::Bytes(std::move(pixels));
    const int s = static_cast<int>(side);
    auto image = std::make_shared<const QImage>(
        owned->data(), s, s, s * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* bytes) { delete static_cast<vorn_ipc::Bytes*>(bytes); }, owned);
    return image;
}

std::shared_ptr<const QImage> tile_image(const TileCut& cut, std::uint32_t side) {
    if (side > 46340 || !cut.pixels || cut.stride < std::uint64_t(side) * 4 || cut.stride > INT32_MAX)
        return nullptr;
    const std::uint64_t end = cut.offset + std::uint64_t(side - 1) * cut.stride + std::uint64_t(side) * 4;
    if (cut.pixels->size() < end) return nullptr;
    auto* held = new std::shared_ptr<const vorn_ipc::Bytes>(cut.pixels);
    const int s = static_cast<int>(side);
    return std::make_shared<const QImage>(
        cut.pixels->data() + cut.offset, s, s, static_cast<qsizetype>(cut.stride),
        QImage::Format_ARGB32_Premultiplied,
        [](void* pixels) { delete static_cast<std::shared_ptr<const vorn_ipc::Bytes>*>(pixels); }, held);
}

void LokView::request_tile(TileKey key, bool ahead) {
    if (cache.failed.count(FailedTile{key, cache.invalidated_at})) return;
    if (!cache.in_flight.insert(key).second) return;
    send_tile_request(key, ahead);
}

void LokView::request_tiles(std::span<const TileKey> keys) {
    LaneInbox::Gathering gathering(*inbox_);
    for (TileKey key : keys) request_tile(key);
}

void LokView::send_tile_request(TileKey key, bool ahead) {
    const TileRequest request{key, geometry.zoom, geometry.scale_factor};
    if (!(ahead ? inbox_->send_ahead(request) : inbox_->send(request)))
        vorn::contract_stop("the lane lives with the view");
    logging::trace(kTilesTarget, "lok: tile ({}, {}) asked", key.column, key.row);
}

void LokView::evict_tile(TileKey key) {
    auto it = cache.tiles.find(key);
    if (it == cache.tiles.end()) return;
    cache.retired.retire(std::move(it->second.image));
    cache.tiles.erase(it);
}

void LokView::drop_all_tiles() {
    for (auto& [key, entry] : cache.tiles) cache.retired.retire(std::move(entry.image));
    cache.tiles.clear();
    cache.failed.clear();
    cache.requeued.clear();
}

void LokView::apply_tile_result(TileResult result) {
    cache.in_flight.erase(result.key);
    const bool requeued = cache.requeued.erase(result.key) > 0;
    if (!result.paint) {
        const auto& error = result.paint.error();
        logging::warn(kTilesTarget, "lok: tile ({}, {}) failed: {}", result.key.column, result.key.row,
                      error.message);
        cache.failed.insert(FailedTile{result.key, cache.invalidated_at});
        Q_EMIT view_notice(fmt::format("a page failed to paint: {}", error.message));
        return;
    }
    // A tile painted before the newest invalidation is still good when none since its paint touched it:
    // while typing, every key's invalidation would otherwise throw away the other tiles on their way.
    const bool missed = result.paint->invalidations < cache.invalidated_at &&
                        cache.recent.missed(result.key, result.paint->invalidations);
    if (missed || result.zoom != geometry.zoom || result.scale != geometry.scale_factor) {
        if (requeued && result.zoom == geometry.zoom && result.scale == geometry.scale_factor)
            request_tile(result.key);
        Q_EMIT repaint_requested();
        return;
    }
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    auto image =
        result.cut ? tile_image(*result.cut, side) : tile_image(std::move(result.paint->pixels), side);
    if (!image) {
        logging::warn(kTilesTarget, "lok: a tile came back the wrong size");
        return;
    }
    logging::trace(kTilesTarget, "lok: tile ({}, {}) of event {} taken", result.key.column, result.key.row,
                   result.paint->invalidations);
    clock.arm_with(result.paint->invalidations, image);
    auto& entry = cache.tiles[result.key];
    if (entry.image) cache.retired.retire(std::move(entry.image));
    entry = TileEntry{std::move(image), false, result.paint->invalidations};
    Q_EMIT repaint_requested();
}

void LokView::invalidate_tiles(std::uint64_t state_revision, std::uint64_t counter, bool everything,
                               std::span<const client::TwipRect> rects) {
    if (counter == cache.invalidated_at && !everything && rects.empty()) {
        Q_EMIT repaint_requested();
        return;
    }
    cache.invalidated_at = counter;
    cache.recent.add(counter, everything, rects);
    clock.state_pushed(state_revision, counter);
    for (auto& [key, entry] : cache.tiles) {
        // Painted once the engine had counted this invalidation: the tile shows it already. A typed letter
        // comes as two inputs whose states invalidate the same line a moment apart, and its tiles are often
        // painted between the two.
        if (entry.stale || entry.painted_at >= counter) continue;
        if (everything) {
            entry.stale = true;
            continue;
        }
        for (const auto& r : rects) {
            if (tile_overlaps(key, r.x, r.y, r.width, r.height)) {
                entry.stale = true;
                break;
            }
        }
    }
    // The visible tiles it touched go ahead of those already asked for; one still waiting for the lane is
    // painted after this state and needs no second request.
    {
        LaneInbox::Gathering gathering(*inbox_);
        inbox_->begin_ahead();
        for (const TileKey& key : cache.visible) {
            auto it = cache.tiles.find(key);
            if (it != cache.tiles.end() && !it->second.stale) continue;
            const bool touched = everything || std::any_of(rects.begin(), rects.end(), [&](const auto& r) {
                                     return tile_overlaps(key, r.x, r.y, r.width, r.height);
                                 });
            if (cache.in_flight.count(key)) {
                if (touched && !inbox_->hurry(key)) cache.requeued.insert(key);
            } else if (it != cache.tiles.end()) {
                request_tile(key, touched);
            }
        }
    }
    Q_EMIT repaint_requested();
}

std::vector<QImage> LokView::reset_after_restart() {
    for (auto& [key, entry] : cache.tiles) cache.retired.retire(std::move(entry.image));
    cache.tiles.clear();
    std::vector<QImage> images;
    images.reserve(cache.retired.size());
    cache.retired.release([&](const QImage& image) -> std::optional<std::string> {
        images.push_back(image);
        return std::nullopt;
    });
    return images;
}

void LokView::release_retired(const vorn_widgets::primitives::retired::Release& drop) {
    cache.retired.release_unshared(drop);
}

}  // namespace vorn_lok::view
