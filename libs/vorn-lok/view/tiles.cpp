#include "vorn-lok/view/tiles.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "vorn-base/contract.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kTilesTarget = "vorn_lok::view::tiles";

QRect qrect(const TilePart& p) {
    return p.empty() ? QRect() : QRect(int(p.x0), int(p.y0), int(p.x1 - p.x0), int(p.y1 - p.y0));
}

TilePart part_of(const QRect& r) {
    if (r.isEmpty()) return {};
    return {std::uint32_t(r.left()), std::uint32_t(r.top()), std::uint32_t(r.right() + 1),
            std::uint32_t(r.bottom() + 1)};
}

// A tile's pixels in the visible area; none before prepaint has set the area.
std::optional<QRect> in_sight(const TileCache& cache, TileKey key, std::uint32_t side) {
    if (!cache.visible_area) return std::nullopt;
    return qrect(tile_part_of(key, *cache.visible_area, side));
}

// Copies the painted pixels into the tile's image: in place when the image is the cache's own copy, else
// into a new copy (a paint's pixels are shared by the tiles cut from it). The frame that shows the image
// next is told which pixels changed since the last one (`patched_from`, `patched`).
bool patch_image(TileEntry& entry, const TileCut& cut, const TilePart& part,
                 vorn_widgets::primitives::retired::RetiredImages& retired) {
    const std::size_t row = std::size_t(part.x1 - part.x0) * 4;
    if (!cut.pixels || cut.stride < row ||
        cut.pixels->size() < cut.offset + std::size_t(part.y1 - part.y0 - 1) * cut.stride + row)
        return false;
    if (!entry.patched_from) {
        entry.patched_from = entry.image;
        entry.patched = {};
    }
    if (!entry.owned) {
        auto copy = std::make_shared<QImage>(entry.image->copy());
        if (copy->isNull()) return false;
        retired.retire(std::move(entry.image));
        entry.image = std::move(copy);
        entry.owned = true;
    }
    // Only the UI thread reads tile images, and not while this writes.
    auto& image = const_cast<QImage&>(*entry.image);
    for (std::uint32_t y = part.y0; y < part.y1; ++y)
        std::memcpy(image.scanLine(int(y)) + std::size_t(part.x0) * 4,
                    cut.pixels->data() + cut.offset + std::size_t(y - part.y0) * cut.stride, row);
    entry.patched = part_of(qrect(entry.patched).united(qrect(part)));
    return true;
}

}  // namespace

TilePart tile_part_of(TileKey key, const client::TwipRect& rect, std::uint32_t side) {
    if (side == 0 || !tile_overlaps(key, rect.x, rect.y, rect.width, rect.height)) return {};
    // Pixel edges fall on whole twips every `step` pixels, `step_twips` twips: every pixel at 100 %.
    const std::int64_t g = std::gcd(std::int64_t(side), std::int64_t(kTileTwips));
    const std::int64_t step = side / g;
    const std::int64_t step_twips = kTileTwips / g;
    auto inside = [](std::int64_t at, std::int64_t tile) {
        return std::clamp<std::int64_t>(at - tile, 0, kTileTwips);
    };
    auto down = [&](std::int64_t twips) { return std::uint32_t(twips / step_twips * step); };
    auto up = [&](std::int64_t twips) { return std::uint32_t((twips + step_twips - 1) / step_twips * step); };
    const std::int64_t tx = std::int64_t(key.column) * kTileTwips;
    const std::int64_t ty = std::int64_t(key.row) * kTileTwips;
    return {down(inside(rect.x, tx)), down(inside(rect.y, ty)),
            up(inside(std::int64_t(rect.x) + rect.width, tx)),
            up(inside(std::int64_t(rect.y) + rect.height, ty))};
}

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

bool RecentInvalidations::missed(TileKey key, std::uint64_t painted_at, std::optional<TilePart> part,
                                 std::uint32_t side) const {
    if (painted_at < everything_at_ || painted_at < forgotten_at_) return true;
    std::int64_t x0 = std::int64_t(key.column) * kTileTwips, y0 = std::int64_t(key.row) * kTileTwips;
    std::int64_t x1 = x0 + kTileTwips, y1 = y0 + kTileTwips;
    if (part && side > 0) {
        x1 = x0 + std::int64_t(part->x1) * kTileTwips / side;
        y1 = y0 + std::int64_t(part->y1) * kTileTwips / side;
        x0 += std::int64_t(part->x0) * kTileTwips / side;
        y0 += std::int64_t(part->y0) * kTileTwips / side;
    }
    for (auto it = entries_.rbegin(); it != entries_.rend() && it->counter > painted_at; ++it) {
        const auto& r = it->rect;
        if (r.x < x1 && x0 < std::int64_t(r.x) + r.width && r.y < y1 && y0 < std::int64_t(r.y) + r.height)
            return true;
    }
    return false;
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

std::optional<TilePart> LokView::wanted_part(TileKey key) const {
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    auto it = cache.tiles.find(key);
    if (it == cache.tiles.end() || !it->second.stale || !it->second.image ||
        it->second.image->size() != QSize(int(side), int(side)))
        return std::nullopt;
    const auto seen = in_sight(cache, key, side);
    const auto in_view = [&](const QRegion& pixels) { return seen ? pixels & *seen : pixels; };
    // The pixels an edit changed go first: the frame waits for them, and the rest an invalidation of
    // everything touched is asked for by the frame that shows them.
    QRegion wanted = in_view(it->second.changed);
    if (wanted.isEmpty()) wanted = in_view(it->second.stale_part);
    const TilePart part = part_of(wanted.boundingRect());
    if (part == TilePart{0, 0, side, side}) return std::nullopt;
    return part;
}

bool LokView::unseen_in_view(TileKey key) const {
    auto it = cache.tiles.find(key);
    if (it == cache.tiles.end() || it->second.unseen.isEmpty()) return false;
    const auto seen = in_sight(cache, key, tile_pixels(geometry.zoom, geometry.scale_factor));
    return seen && it->second.unseen.intersects(*seen);
}

std::optional<TileKey> LokView::change_on_its_way() const {
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    for (const TileKey& key : cache.visible) {
        auto it = cache.tiles.find(key);
        if (it == cache.tiles.end() || it->second.changed.isEmpty() || !cache.in_flight.count(key)) continue;
        // What changed out of sight waits for a scroll to bring it into view (`unseen`).
        const auto seen = in_sight(cache, key, side);
        if (!seen || it->second.changed.intersects(*seen)) return key;
    }
    return std::nullopt;
}

void LokView::request_tile(TileKey key, bool ahead) {
    if (cache.failed.count(FailedTile{key, cache.invalidated_at})) return;
    const auto part = wanted_part(key);
    // Stale only out of sight: painted when it comes into view.
    if (part && part->empty()) return;
    if (!cache.in_flight.insert(key).second) return;
    send_tile_request(key, part, ahead);
}

void LokView::request_tiles(std::span<const TileKey> keys) {
    LaneInbox::Gathering gathering(*inbox_);
    for (TileKey key : keys) request_tile(key);
}

void LokView::send_tile_request(TileKey key, std::optional<TilePart> part, bool ahead) {
    const TileRequest request{key, geometry.zoom, geometry.scale_factor, part};
    if (!(ahead ? inbox_->send_ahead(request) : inbox_->send(request)))
        vorn::contract_stop("the lane lives with the view");
    if (part)
        logging::trace(kTilesTarget, "lok: tile ({}, {}) asked, {} x {} pixels at ({}, {})", key.column,
                       key.row, part->x1 - part->x0, part->y1 - part->y0, part->x0, part->y0);
    else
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
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    const bool current = result.zoom == geometry.zoom && result.scale == geometry.scale_factor;
    // A tile painted before the newest invalidation is still good when none since its paint touched it:
    // while typing, every key's invalidation would otherwise throw away the other tiles on their way. Of a
    // strip only the strip counts: what else went stale since stays stale.
    const std::uint64_t counter = result.paint->invalidations;
    const bool missed =
        counter < cache.invalidated_at && cache.recent.missed(result.key, counter, result.part, side);
    // After a new paragraph the engine repaints everything a moment after its lines: a paint of the lines
    // that missed only that repaint still shows the edit, and the frame need not wait for a second one.
    const bool interim = missed && current && holds_every_change(result.key, counter);
    if ((missed && !interim) || !current) {
        if (requeued && current) request_tile(result.key);
        Q_EMIT repaint_requested();
        return;
    }
    if (result.part) return patch_tile(result, requeued, interim);
    const TileCut cut =
        result.cut ? *result.cut
                   : TileCut{std::make_shared<const vorn_ipc::Bytes>(std::move(result.paint->pixels)), 0,
                             std::size_t(side) * 4};
    auto kept = cache.tiles.find(result.key);
    TileEntry* entry = kept != cache.tiles.end() ? &kept->second : nullptr;
    TileEntry taken;
    // A tile whose image the cache owns (one an edit patched) keeps it: a new image for each paint would
    // cost fresh memory again at the next edit's patch.
    if (entry && entry->owned && entry->image && entry->image->size() == QSize(int(side), int(side)) &&
        patch_image(*entry, cut, {0, 0, side, side}, cache.retired)) {
        taken.image = entry->image;
        taken.owned = true;
        taken.patched_from = std::move(entry->patched_from);
        taken.patched = entry->patched;
    } else {
        taken.image = tile_image(cut, side);
    }
    if (!taken.image) {
        logging::warn(kTilesTarget, "lok: a tile came back the wrong size");
        return;
    }
    logging::trace(kTilesTarget, "lok: tile ({}, {}) of event {} taken", result.key.column, result.key.row,
                   counter);
    clock.arm_with(counter, taken.image);
    taken.painted_at = counter;
    if (!entry) entry = &cache.tiles[result.key];
    if (interim) {
        taken.stale = true;
        taken.stale_part = entry->stale_part;
        taken.unseen = entry->unseen;
    }
    if (entry->image && entry->image != taken.image) cache.retired.retire(std::move(entry->image));
    *entry = std::move(taken);
    if (interim && requeued) request_tile(result.key);
    Q_EMIT repaint_requested();
}

bool LokView::holds_every_change(TileKey key, std::uint64_t counter) const {
    auto it = cache.tiles.find(key);
    if (it == cache.tiles.end()) return false;
    const TileEntry& entry = it->second;
    // Not older than any of the pixels it would replace.
    return entry.stale && entry.image && counter >= entry.painted_at && counter >= entry.patch_at &&
           counter >= entry.changed_at;
}

void LokView::patch_tile(const TileResult& result, bool requeued, bool interim) {
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    const TilePart& part = *result.part;
    auto it = cache.tiles.find(result.key);
    // Evicted or dropped meanwhile: the next prepaint asks for the whole tile.
    if (it == cache.tiles.end() || !it->second.image ||
        it->second.image->size() != QSize(int(side), int(side)) || part.x1 > side || part.y1 > side ||
        !result.cut) {
        Q_EMIT repaint_requested();
        return;
    }
    TileEntry& entry = it->second;
    if (!patch_image(entry, *result.cut, part, cache.retired)) {
        logging::warn(kTilesTarget, "lok: a tile came back the wrong size");
        return;
    }
    const std::uint64_t counter = result.paint->invalidations;
    logging::trace(kTilesTarget, "lok: tile ({}, {}) of event {} taken, {} x {} pixels at ({}, {})",
                   result.key.column, result.key.row, counter, part.x1 - part.x0, part.y1 - part.y0, part.x0,
                   part.y0);
    // Every invalidation applied so far that touched the tile outside the strip is in `stale_part`; one the
    // engine counted later than the newest applied may still come for the rest of the tile.
    entry.painted_at = std::max(entry.painted_at, cache.invalidated_at);
    entry.patch = part;
    entry.patch_at = counter;
    if (!interim) {
        entry.stale_part -= qrect(part);
        entry.unseen -= qrect(part);
    }
    entry.changed -= qrect(part);
    entry.stale = !entry.stale_part.isEmpty();
    clock.arm_with(counter, entry.image);
    if (entry.stale && requeued) request_tile(result.key, true);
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
    const auto now = std::chrono::steady_clock::now();
    const bool after_edit = everything && cache.rectangles_at && now - *cache.rectangles_at < kEditRepaint;
    if (!everything && !rects.empty()) cache.rectangles_at = now;
    clock.state_pushed(state_revision, counter);
    const std::uint32_t side = tile_pixels(geometry.zoom, geometry.scale_factor);
    const TilePart whole{0, 0, side, side};
    for (auto& [key, entry] : cache.tiles) {
        QRegion touched;
        if (everything) {
            touched = qrect(whole);
        } else {
            for (const auto& r : rects) touched += qrect(tile_part_of(key, r, side));
        }
        if (touched.isEmpty()) continue;
        // Painted once the engine had counted this invalidation: the tile shows it already. A typed letter
        // comes as two inputs whose states invalidate the same line a moment apart, and its tiles (or their
        // strips) are often painted between the two.
        if (entry.painted_at >= counter) continue;
        if (entry.patch_at >= counter && (touched - qrect(entry.patch)).isEmpty()) continue;
        if (const auto seen = in_sight(cache, key, side)) entry.unseen += touched - *seen;
        if (!entry.stale) entry.changed = QRegion();
        if (!after_edit) {
            entry.changed += touched;
            entry.changed_at = counter;
        }
        entry.stale_part = entry.stale ? entry.stale_part + touched : touched;
        entry.stale = true;
    }
    // The visible tiles it touched go ahead of those already asked for; one still waiting for the lane is
    // painted after this state and needs no second request, only to ask for all that is stale now.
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
                const auto part = wanted_part(key);
                const TileRequest request{key, geometry.zoom, geometry.scale_factor, part};
                if (touched && (!part || !part->empty()) && !inbox_->hurry(request))
                    cache.requeued.insert(key);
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
