#pragma once
// The fields inside a frame's payload, concatenated with no tags: numbers are 8 bytes little-endian
// (narrower values widened: signed ones sign-extended, unsigned ones zero-extended, truth values 0 or 1);
// byte strings and texts are a u32 little-endian length and the bytes; lists are a count, then the items.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-ipc/io.hpp"

namespace vorn_ipc {

class PayloadBuilder {
  public:
    PayloadBuilder() = default;
    // Builds in the memory of a buffer that is no longer needed (its bytes are dropped first), so a payload
    // no larger than that buffer was needs no fresh memory.
    explicit PayloadBuilder(Bytes spare) : buf_(std::move(spare)) { buf_.clear(); }
    void put_u64(std::uint64_t value);
    void put_i32(std::int32_t value) {
        put_u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    void put_u32(std::uint32_t value) { put_u64(value); }
    void put_bool(bool value) { put_u64(value ? 1 : 0); }
    void put_bytes(std::span<const std::uint8_t> bytes);
    void put_text(std::string_view text);
    // Appends bytes with no length in front (the pixel block that ends a tile reply).
    void put_raw(std::span<const std::uint8_t> bytes);
    // Appends n zero bytes with no length in front and gives where they start, for filling in place. The
    // pointer holds until the next put.
    std::uint8_t* grow(std::size_t n);
    void reserve(std::size_t n) { buf_.reserve(n); }

    const Bytes& bytes() const& { return buf_; }
    Bytes take() { return std::move(buf_); }
    std::size_t size() const { return buf_.size(); }

  private:
    Bytes buf_;
};

// Reads fields from a payload held elsewhere, which must outlive the reader. The position only moves forward.
class PayloadReader {
  public:
    explicit PayloadReader(std::span<const std::uint8_t> payload) : bytes_(payload) {}

    // InvalidData "a short frame" with fewer than 8 bytes left.
    vorn::Result<std::uint64_t> get_u64();
    // A copy of the next byte string; InvalidData "a short frame" when its length or bytes are missing.
    vorn::Result<Bytes> get_bytes();
    // get_bytes and a UTF-8 check: InvalidData "payload is no text".
    vorn::Result<std::string> get_text();
    // A number as a truth value: any non-zero number is true.
    vorn::Result<bool> get_bool();
    // A number narrowed by keeping its low 32 bits, without a range check.
    vorn::Result<std::int32_t> get_i32_low();
    // A number that must be a sign-extended signed 32-bit value, or a zero-extended unsigned one; else
    // Other "out of range integral type conversion attempted".
    vorn::Result<std::int32_t> get_i32_checked();
    vorn::Result<std::uint32_t> get_u32_checked();

    // The unread rest, without moving the position.
    std::span<const std::uint8_t> remaining_bytes() const { return bytes_.subspan(pos_); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    // Moves past up to n unread bytes.
    void skip(std::size_t n) { pos_ += n < remaining() ? n : remaining(); }

  private:
    vorn::Result<std::span<const std::uint8_t>> next_string();

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Reads a run of fields and keeps the first failure: after it, every read gives a zero value and reads
// nothing, and `finish` gives the failure. Lists read their count and loop while `ok()`, so a huge count in a
// short payload costs no more than the bytes that are there.
class FieldReader {
  public:
    explicit FieldReader(std::span<const std::uint8_t> payload) : r_(payload) {}

    std::uint64_t u64();
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    bool flag() { return u64() != 0; }
    std::int32_t i32_low();
    std::int32_t i32_checked();
    std::uint32_t u32_checked();
    std::string text();
    Bytes bytes();
    // The unread rest, taken whole.
    Bytes rest();

    // How many list items to reserve room for: the count, but no more than could fit in what is left when
    // each item takes at least `min_item` bytes.
    std::size_t reserve_hint(std::uint64_t count, std::size_t min_item) const;
    void fail(vorn::Error e);
    bool ok() const { return !error_; }
    PayloadReader& reader() { return r_; }

    template <class T>
    vorn::Result<T> finish(T value) {
        if (error_) return vorn::fail(*error_);
        return value;
    }

  private:
    template <class T>
    T take(vorn::Result<T> r) {
        if (r) return std::move(*r);
        fail(std::move(r.error()));
        return T{};
    }

    PayloadReader r_;
    std::optional<vorn::Error> error_;
};

vorn::Error short_frame();
vorn::Error out_of_range();

// The value when the reply's id is the request's; else InvalidData "the worker answered request {got}, not
// {expected}".
vorn::Error id_mismatch_error(std::uint64_t expected, std::uint64_t got);
template <class T>
vorn::Result<T> id_mismatch(std::uint64_t expected, std::uint64_t got, T value) {
    if (expected != got) return vorn::fail(id_mismatch_error(expected, got));
    return value;
}

}  // namespace vorn_ipc
