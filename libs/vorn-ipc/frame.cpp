/*
 * Writes and reads length-prefixed frames, building the little-endian numbers by shifts so that
 * the host's byte order does not matter. Both write functions go through write_any_frame and
 * differ only in lending the payload. Reading takes the header first and then exactly its length
 * in payload bytes; the reader's position is the only link between the two steps, so a wrong count
 * misplaces the next frame.
 */
#include "vorn-ipc/frame.hpp"

#include <fmt/format.h>

namespace vorn_ipc {

namespace {

vorn::Error over_cap(std::size_t length, std::uint32_t cap, vorn::ErrorKind kind) {
    return {kind, fmt::format("a {} byte frame is over the {} byte cap", length, cap)};
}

vorn::Result<bool> write_any_frame(Writer& writer, std::uint8_t kind, std::uint64_t id,
                                   std::span<const std::uint8_t> payload, bool lend) {
    // Checked before any write, so a refusal leaves the pipe untouched, and the cast to 32 bits
    // below loses nothing.
    if (payload.size() > kFrameCap)
        return vorn::fail(over_cap(payload.size(), kFrameCap, vorn::ErrorKind::InvalidInput));
    std::uint8_t header[kHeaderSize];
    auto n = static_cast<std::uint32_t>(payload.size());
    // Lowest byte first: a length of 300 (0x012C) goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(n >> (8 * i));
    header[4] = kind;
    for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<std::uint8_t>(id >> (8 * i));
    if (auto w = writer.write_all(header, kHeaderSize); !w) return vorn::fail(std::move(w.error()));
    // Stays false for an empty payload, which is not offered to the writer at all.
    bool lent = false;
    if (!payload.empty()) {
        if (lend) {
            auto w = writer.write_lent(payload.data(), payload.size());
            if (!w) return vorn::fail(std::move(w.error()));
            lent = *w;
        } else if (auto w = writer.write_all(payload.data(), payload.size()); !w) {
            return vorn::fail(std::move(w.error()));
        }
    }
    if (auto f = writer.flush(); !f) return vorn::fail(std::move(f.error()));
    return lent;
}

}  // namespace

vorn::Status write_frame(Writer& writer, std::uint8_t kind, std::uint64_t id,
                         std::span<const std::uint8_t> payload) {
    if (auto w = write_any_frame(writer, kind, id, payload, false); !w)
        return vorn::fail(std::move(w.error()));
    return {};
}

vorn::Result<bool> write_frame_lent(Writer& writer, std::uint8_t kind, std::uint64_t id,
                                    std::span<const std::uint8_t> payload) {
    return write_any_frame(writer, kind, id, payload, true);
}

vorn::Result<std::optional<FrameHeader>> read_frame_header(Reader& reader, std::uint32_t cap) {
    std::uint8_t len[4];
    std::size_t got = 0;
    // Reads piecewise instead of with read_exact, to tell a stream that ends between frames (got
    // is 0, none) from one that ends after, say, two length bytes (an error).
    while (got < 4) {
        auto r = reader.read(len + got, 4 - got);
        if (!r) return vorn::fail(std::move(r.error()));
        if (*r == 0) {
            if (got == 0) return std::optional<FrameHeader>();
            return vorn::fail(vorn::ErrorKind::UnexpectedEof, "a cut frame header");
        }
        got += *r;
    }
    FrameHeader header;
    for (int i = 0; i < 4; ++i) header.length |= static_cast<std::uint32_t>(len[i]) << (8 * i);
    // Comes before any payload buffer exists, so a bad length cannot make read_frame reserve more
    // than the cap.
    if (header.length > cap) return vorn::fail(over_cap(header.length, cap, vorn::ErrorKind::InvalidData));

    std::uint8_t rest[9];
    if (auto r = reader.read_exact(rest, sizeof rest); !r) return vorn::fail(std::move(r.error()));
    header.kind = rest[0];
    for (int i = 0; i < 8; ++i) header.id |= static_cast<std::uint64_t>(rest[1 + i]) << (8 * i);
    return std::optional<FrameHeader>(header);
}

vorn::Status read_payload(Reader& reader, Bytes& into, std::size_t n) {
    // About half a core's second-level cache.
    constexpr std::size_t kSlice = 256 * 1024;
    // Room for all n bytes at once, so that growing slice by slice does not move the data. On a
    // failed read the buffer keeps its grown size, including the unfinished slice.
    into.reserve(into.size() + n);
    while (n > 0) {
        std::size_t at = into.size();
        std::size_t k = n < kSlice ? n : kSlice;
        into.resize(at + k);
        if (auto r = reader.read_exact(into.data() + at, k); !r) return r;
        n -= k;
    }
    return {};
}

vorn::Result<std::optional<Frame>> read_frame(Reader& reader, std::uint32_t cap) {
    auto header = read_frame_header(reader, cap);
    if (!header) return vorn::fail(std::move(header.error()));
    // The outer result held no error, but the optional inside is empty: a clean end, passed on as
    // none.
    if (!*header) return std::optional<Frame>();
    Frame frame{(*header)->kind, (*header)->id, {}};
    if (auto r = read_payload(reader, frame.payload, (*header)->length); !r)
        return vorn::fail(std::move(r.error()));
    return std::optional<Frame>(std::move(frame));
}

}  // namespace vorn_ipc
