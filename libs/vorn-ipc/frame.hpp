#pragma once
// One message of the engine protocol on a byte pipe: u32 little-endian payload length, u8 kind, u64
// little-endian id, then the payload. No padding, magic or checksum.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vorn-base/error.hpp"
#include "vorn-ipc/io.hpp"

namespace vorn_ipc {

// The largest payload either side reads or writes (64 MiB); a payload of exactly this size is allowed.
inline constexpr std::uint32_t kFrameCap = 67'108'864;
inline constexpr std::size_t kHeaderSize = 13;

struct Frame {
    std::uint8_t kind = 0;
    std::uint64_t id = 0;
    Bytes payload;

    bool operator==(const Frame&) const = default;
};

// Writes one frame and flushes the writer. A payload over the cap fails with InvalidInput before anything
// is written; write and flush errors are passed on unchanged.
vorn::Status write_frame(Writer& writer, std::uint8_t kind, std::uint64_t id,
                         std::span<const std::uint8_t> payload);

// write_frame with the payload lent to the writer (`Writer::write_lent`). Gives whether it was lent: the
// caller then keeps the payload allocated and unchanged until the writer's `lent_taken`.
vorn::Result<bool> write_frame_lent(Writer& writer, std::uint8_t kind, std::uint64_t id,
                                    std::span<const std::uint8_t> payload);

// The 13 bytes in front of a frame's payload.
struct FrameHeader {
    std::uint8_t kind = 0;
    std::uint64_t id = 0;
    std::uint32_t length = 0;
};

// Reads one frame. None when the stream ended cleanly before a frame began. Fails with UnexpectedEof "a cut
// frame header" when it ends inside the length, InvalidData when the length is over the cap (the stream is
// then unusable), and UnexpectedEof "failed to fill whole buffer" when it ends later inside the frame.
vorn::Result<std::optional<Frame>> read_frame(Reader& reader, std::uint32_t cap);

// read_frame in two steps, for a reader that puts parts of the payload in different buffers: the header
// (with read_frame's errors up to the payload), then `read_payload` for each part in turn.
vorn::Result<std::optional<FrameHeader>> read_frame_header(Reader& reader, std::uint32_t cap);
// Appends the next n payload bytes to `into`. The buffer grows a slice at a time just before the slice is
// read, so its zeroing stays in the cache instead of being a pass of its own over a large payload.
vorn::Status read_payload(Reader& reader, Bytes& into, std::size_t n);

}  // namespace vorn_ipc
