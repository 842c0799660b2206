/*
 * Answers the worker's requests for pixels. Tiles and part pictures have their geometry checked
 * before it is narrowed to int, and are painted straight into the reply's buffer. A tile's buffer
 * comes back after it is written and serves the next tile, unless the output still holds its
 * pixels. Slides take two steps: rendering replies with a description of the layers and leaves
 * their pixels in a locked store, and later requests fetch those piece by piece, which empties the
 * store again.
 */
#include "vorn-lok/worker/tiles.hpp"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "vorn-base/named_mutex.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/idle_hold.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/spelling_hold.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace {

namespace log = vorn_platform::logging;

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1, and -256 stays -256. A
// tile's x and y pass through here because tile_pixels does not check them.
int low32(std::int64_t wire) { return static_cast<int>(static_cast<std::uint32_t>(wire)); }

vorn::Guarded<std::unordered_map<std::uint64_t, SlideLayerBuffers>>& layer_store() {
    static vorn::Guarded<std::unordered_map<std::uint64_t, SlideLayerBuffers>> store("the layers lock");
    return store;
}

vorn::Error fails(std::string_view text) { return vorn::Error::other(std::string(text)); }

// The 8-byte invalidation count at the head of a tile reply plus 2048 x 2048 pixels of 4 bytes,
// 16777224 bytes in all.
constexpr std::size_t kKeptTileMax = 8 + 2048 * 2048 * 4;

struct SpareTile {
    Bytes buffer;
    bool lent = false;  // its pixels went into the output by reference
};

SpareTile& spare_tile() {
    static SpareTile spare;
    return spare;
}

// The spare buffer, unless the output may still hold its pixels; a new one is then painted into and the
// spare stays where it is until the reader has taken them.
Bytes take_spare_tile_buffer() {
    SpareTile& spare = spare_tile();
    // The writer is asked only when the pixels were lent; a buffer that was copied out is free at
    // once.
    if (spare.lent && !output().writer->lent_taken()) return {};
    spare.lent = false;
    // Leaves a buffer of capacity 0 behind, which tile_buffer_lendable reads as a free place.
    return std::exchange(spare.buffer, {});
}

}  // namespace

std::optional<std::uint64_t> tile_pixels(std::int64_t width, std::int64_t height, std::uint64_t pixel_width,
                                         std::uint64_t pixel_height) {
    constexpr std::int64_t kMax = 2'147'483'647;
    if (width < 1 || width > kMax || height < 1 || height > kMax) return std::nullopt;
    // The cast turns values from 2^63 up negative, so this refuses them along with zero.
    if (static_cast<std::int64_t>(pixel_width) <= 0 || static_cast<std::int64_t>(pixel_height) <= 0)
        return std::nullopt;
    std::uint64_t pixels = 0;
    if (__builtin_mul_overflow(pixel_width, pixel_height, &pixels)) return std::nullopt;
    // The limit is 16777212 pixels: 4096 x 4095 passes, 4096 x 4096 is four pixels too many. As
    // both sides are at least 1, neither can exceed the limit, so paint_tile may narrow them to
    // int.
    if (pixels > kTileBytesMax / 4) return std::nullopt;
    return pixels;
}

vorn::Result<std::string> slide_hash(std::string_view presentation, std::uint64_t part) {
    // Parsing with exceptions turned off gives a discarded value for bad text, which is told apart
    // below from good JSON that lacks the slide.
    auto json = nlohmann::json::parse(presentation, nullptr, false);
    if (json.is_discarded())
        return vorn::fail(vorn::ErrorKind::InvalidData, "the presentation information is no JSON");
    auto no_slide = [] { return vorn::fail(vorn::ErrorKind::Other, "no such slide"); };
    if (!json.is_object() || !json.contains("slides")) return no_slide();
    const auto& slides = json["slides"];
    if (!slides.is_array() || part >= slides.size()) return no_slide();
    const auto& slide = slides[part];
    // The order of the tests matters: the constant operator[] requires that the key exists, and
    // get requires a string.
    if (!slide.is_object() || !slide.contains("hash") || !slide["hash"].is_string()) return no_slide();
    return slide["hash"].get<std::string>();
}

void keep_slide_layers(std::uint64_t doc, SlideLayerBuffers layers) {
    layer_store().with([&](auto& store) { store[doc] = std::move(layers); });
}

void drop_slide_layers(std::uint64_t doc) {
    layer_store().with([&](auto& store) { store.erase(doc); });
}

vorn::Result<LayerPiece> take_piece(std::uint64_t doc, std::uint64_t layer, std::uint64_t offset) {
    return layer_store().with([&](auto& store) -> vorn::Result<LayerPiece> {
        auto it = store.find(doc);
        if (it != store.end() && layer < it->second.size() && it->second[layer]) {
            Bytes& buffer = *it->second[layer];
            // Offset 0 is let through even for an empty layer, which then yields an empty piece
            // with total 0 and is released like the others.
            if (offset == 0 || offset < buffer.size()) {
                // With pieces of 16 MiB, a layer of 20000000 bytes goes out as bytes 0 to 16777216
                // and then the remaining 3222784.
                std::uint64_t end = std::min<std::uint64_t>(buffer.size(), offset + client::kLayerPieceMax);
                LayerPiece piece{buffer.size(), Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                                                      buffer.begin() + static_cast<std::ptrdiff_t>(end))};
                // Reaching the end releases the layer, whether or not its earlier pieces were
                // fetched, so pieces have to be taken in ascending order. The piece is a copy and
                // outlives the buffer.
                if (end == buffer.size()) {
                    it->second[layer].reset();
                    bool any = false;
                    for (const auto& b : it->second) any = any || b.has_value();
                    if (!any) store.erase(it);
                }
                return piece;
            }
        }
        // A layer already taken, or one without pixels, also ends here. The other layers of the
        // document are then lost too and need a new render.
        if (it != store.end()) store.erase(it);
        return vorn::fail(vorn::ErrorKind::Other,
                          fmt::format("no layer {} from byte {} waits", layer, offset));
    });
}

Reply paint_tile(const ffi::Office&, Payload payload) {
    auto request = client::TileRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    auto pixels = tile_pixels(request->width, request->height, request->canvas_width, request->canvas_height);
    if (!pixels) return vorn::fail(vorn::ErrorKind::InvalidInput, "bad tile geometry");
    // Read before the paint, so that an invalidation arriving meanwhile leaves the tile with the
    // older count. Read afterwards, the count could claim a change that the pixels do not show.
    std::uint64_t invalidations = events::event_store().invalidation_count(request->doc);
    Reply painted = with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        vorn_ipc::PayloadBuilder b(take_spare_tile_buffer());
        // Room for head and pixels at once, so that neither put_u64 nor grow has to move the
        // buffer; a 256 x 256 tile takes 262152 bytes.
        b.reserve(8 + *pixels * 4);
        b.put_u64(invalidations);
        std::uint8_t* at = b.grow(*pixels * 4);
        const auto start = std::chrono::steady_clock::now();
        ffi::paint_tile(d, std::span(at, *pixels * 4), static_cast<int>(request->canvas_width),
                        static_cast<int>(request->canvas_height), low32(request->x), low32(request->y),
                        static_cast<int>(request->width), static_cast<int>(request->height));
        log::trace(
            kTarget, "lok-worker: tile at ({}, {}) of event {} painted in {} us", request->x, request->y,
            invalidations,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count());
        return b.take();
    });
    // Only a tile that was really painted counts as the first one that brings the held spelling
    // back.
    if (painted) {
        note_tile_painted(request->doc, Clock::now());
        note_tile_for_idle_hold(Clock::now());
    }
    return painted;
}

bool tile_buffer_lendable(const Bytes& sent) {
    const SpareTile& spare = spare_tile();
    // Capacity is compared, not size, because it is the memory that would be kept. The place must
    // also be empty, since keep_tile_buffer overwrites what is there.
    return sent.capacity() <= kKeptTileMax && spare.buffer.capacity() == 0 && !spare.lent;
}

void keep_tile_buffer(Bytes sent, bool lent) {
    // A lent buffer is kept without asking again, so the caller must have had a yes from
    // tile_buffer_lendable before lending it. A copied one that does not qualify is freed on
    // return.
    if (lent || tile_buffer_lendable(sent)) spare_tile() = SpareTile{std::move(sent), lent};
}

Reply paint_part_picture(const ffi::Office&, Payload payload) {
    auto request = client::PartPictureRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    std::uint64_t pixels = 0;
    if (request->width == 0 || request->height == 0 ||
        __builtin_mul_overflow(request->width, request->height, &pixels) || pixels > kPartPixelsMax)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "bad part geometry");
    if (request->part > 2'147'483'647) return vorn::fail(vorn::ErrorKind::InvalidInput, "bad part");
    int part = static_cast<int>(request->part);
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        if (part >= ffi::parts(d)) return vorn::fail(fails("no such part"));
        // Just the pixels, four bytes each and zeroed at the start; unlike a tile, the picture has
        // no head before them.
        Bytes buffer(pixels * 4, 0);
        // The whole document area is mapped onto the requested canvas, so the proportions are
        // those of the requested width and height.
        auto size = ffi::document_size(d);
        ffi::paint_part_tile(d, buffer, part, request->mode != 0 ? 1 : 0, static_cast<int>(request->width),
                             static_cast<int>(request->height), 0, 0, static_cast<int>(size.width),
                             static_cast<int>(size.height));
        return buffer;
    });
}

Reply serve_slide_layers(const ffi::Office&, Payload payload) {
    auto request = client::SlideLayersRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    if (request->slide >= (std::uint64_t{1} << 31))
        return vorn::fail(vorn::ErrorKind::InvalidInput, "bad part");
    if (request->width >= (std::uint64_t{1} << 32) || request->height >= (std::uint64_t{1} << 32))
        return vorn::fail(vorn::ErrorKind::InvalidInput, "bad size");
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        auto info = ffi::presentation_info(d);
        if (!info) return vorn::fail(info.error());
        auto hash = slide_hash(*info, request->slide);
        if (!hash) return vorn::fail(hash.error());
        auto rendered = ffi::render_slide_layers(d, static_cast<int>(request->slide), *hash,
                                                 static_cast<int>(request->width),
                                                 static_cast<int>(request->height), kSlideBudget);
        if (!rendered) return vorn::fail(rendered.error());
        // The size reported is the rendered one, which the client needs to read the pixels, and
        // not the one asked for.
        client::SlideLayersReply reply{
            static_cast<std::uint64_t>(rendered->width), static_cast<std::uint64_t>(rendered->height), {}};
        SlideLayerBuffers kept;
        for (auto& layer : rendered->layers) {
            reply.layers.push_back({Bytes(layer.message.begin(), layer.message.end()), layer.bitmap});
            // A layer without a bitmap still takes an entry, so that a layer's index in the reply
            // is also its index in take_piece.
            kept.push_back(layer.bitmap ? std::optional<Bytes>(std::move(layer.pixels)) : std::nullopt);
        }
        // Reached only after a successful render; a failed one leaves the layers of an earlier
        // render waiting.
        keep_slide_layers(request->doc, std::move(kept));
        return reply.encode();
    });
}

Reply take_layer_piece(const ffi::Office&, Payload payload) {
    auto request = client::LayerPieceRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // Works from the store alone and does not look the document up. The total sent with each piece
    // tells the client when it has the whole layer.
    auto piece = take_piece(request->doc, request->layer, request->offset);
    if (!piece) return vorn::fail(piece.error());
    return client::LayerPieceReply{piece->total, std::move(piece->piece)}.encode();
}

}  // namespace vorn_lok::worker
