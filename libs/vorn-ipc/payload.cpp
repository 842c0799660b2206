/*
 * Turns field values into payload bytes by appending to one buffer, and back by moving a position
 * over a borrowed span. Numbers are built with shifts, so the bytes come out alike on hosts of
 * either byte order. The narrower number readers go through get_u64 and then narrow; byte strings
 * and texts share next_string, which checks a length before its bytes are touched. FieldReader
 * puts a lasting error on top, so a decoder can read a run of fields and test once in finish.
 */
#include "vorn-ipc/payload.hpp"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#include "vorn-ipc/utf8.hpp"

namespace vorn_ipc {

vorn::Error short_frame() { return vorn::Error::invalid_data("a short frame"); }
vorn::Error out_of_range() { return vorn::Error::other("out of range integral type conversion attempted"); }

// The expected id comes first in the arguments but last in the message.
vorn::Error id_mismatch_error(std::uint64_t expected, std::uint64_t got) {
    return vorn::Error::invalid_data(fmt::format("the worker answered request {}, not {}", got, expected));
}

void PayloadBuilder::put_u64(std::uint64_t value) {
    std::uint8_t b[8];
    // The low byte goes first: 0x0102 becomes 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    buf_.insert(buf_.end(), b, b + 8);
}

void PayloadBuilder::put_bytes(std::span<const std::uint8_t> bytes) {
    auto n = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(n >> (8 * i));
    buf_.insert(buf_.end(), b, b + 4);
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

void PayloadBuilder::put_text(std::string_view text) {
    put_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void PayloadBuilder::put_raw(std::span<const std::uint8_t> bytes) {
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

std::uint8_t* PayloadBuilder::grow(std::size_t n) {
    // resize may move the buffer, so the offset is noted before it and the pointer formed after
    // it.
    std::size_t at = buf_.size();
    buf_.resize(at + n);
    return buf_.data() + at;
}

vorn::Result<std::uint64_t> PayloadReader::get_u64() {
    if (remaining() < 8) return vorn::fail(short_frame());
    std::uint64_t v = 0;
    // Widened before the shift, since a byte would otherwise be promoted to int, which cannot be
    // shifted by 32 or more.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return v;
}

// The result borrows the payload's memory. On failure the position stays at the length field.
vorn::Result<std::span<const std::uint8_t>> PayloadReader::next_string() {
    if (remaining() < 4) return vorn::fail(short_frame());
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    // At least 4 bytes remain here, so the subtraction cannot wrap, while n + 4 could in 32 bits.
    // With 10 bytes left a length of 6 passes and 7 fails.
    if (remaining() - 4 < n) return vorn::fail(short_frame());
    auto s = bytes_.subspan(pos_ + 4, n);
    pos_ += 4 + static_cast<std::size_t>(n);
    return s;
}

vorn::Result<Bytes> PayloadReader::get_bytes() {
    auto s = next_string();
    if (!s) return vorn::fail(std::move(s.error()));
    return Bytes(s->begin(), s->end());
}

vorn::Result<std::string> PayloadReader::get_text() {
    auto s = next_string();
    if (!s) return vorn::fail(std::move(s.error()));
    std::string_view view(reinterpret_cast<const char*>(s->data()), s->size());
    // next_string has already moved on, so a text refused here is consumed all the same.
    if (!is_utf8(view)) return vorn::fail(vorn::Error::invalid_data("payload is no text"));
    return std::string(view);
}

vorn::Result<bool> PayloadReader::get_bool() {
    auto v = get_u64();
    if (!v) return vorn::fail(std::move(v.error()));
    return *v != 0;
}

vorn::Result<std::int32_t> PayloadReader::get_i32_low() {
    auto v = get_u64();
    if (!v) return vorn::fail(std::move(v.error()));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
}

vorn::Result<std::int32_t> PayloadReader::get_i32_checked() {
    auto v = get_u64();
    if (!v) return vorn::fail(std::move(v.error()));
    // Read as signed first: 0xFFFFFFFF80000000 is the lowest 32-bit value and passes, while
    // 0x80000000 is one above the highest and fails.
    auto s = static_cast<std::int64_t>(*v);
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        return vorn::fail(out_of_range());
    return static_cast<std::int32_t>(s);
}

vorn::Result<std::uint32_t> PayloadReader::get_u32_checked() {
    auto v = get_u64();
    if (!v) return vorn::fail(std::move(v.error()));
    if (*v > std::numeric_limits<std::uint32_t>::max()) return vorn::fail(out_of_range());
    return static_cast<std::uint32_t>(*v);
}

std::uint64_t FieldReader::u64() { return error_ ? 0 : take(r_.get_u64()); }
std::int32_t FieldReader::i32_low() { return error_ ? 0 : take(r_.get_i32_low()); }
std::int32_t FieldReader::i32_checked() { return error_ ? 0 : take(r_.get_i32_checked()); }
std::uint32_t FieldReader::u32_checked() { return error_ ? 0 : take(r_.get_u32_checked()); }
std::string FieldReader::text() { return error_ ? std::string() : take(r_.get_text()); }
Bytes FieldReader::bytes() { return error_ ? Bytes() : take(r_.get_bytes()); }

Bytes FieldReader::rest() {
    if (error_) return {};
    auto s = r_.remaining_bytes();
    Bytes out(s.begin(), s.end());
    r_.skip(r_.remaining());
    return out;
}

std::size_t FieldReader::reserve_hint(std::uint64_t count, std::size_t min_item) const {
    // A min_item of 0 counts as 1 to avoid a division by zero. With 100 bytes left and items of 8,
    // a count of a million gives 12.
    std::size_t fit = r_.remaining() / (min_item == 0 ? 1 : min_item);
    return count < fit ? static_cast<std::size_t>(count) : fit;
}

void FieldReader::fail(vorn::Error e) {
    if (!error_) error_ = std::move(e);
}

}  // namespace vorn_ipc
