#pragma once
// What the fuzz targets share: the entry point's signature, a stop that shows the broken property, and the
// round trip every payload type must survive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#define VORN_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

namespace vorn_fuzz {

// A property the decoder broke: libFuzzer keeps the input as a crash.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "broken property: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) broken(what);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A decoded value encodes to bytes that decode to the same value.
template <class T>
void round_trip(std::span<const std::uint8_t> payload) {
    auto first = T::decode(payload);
    if (!first) return;
    auto again = T::decode(first->encode());
    check(again.has_value(), "a decoded payload encodes to bytes its decoder refuses");
    check(*again == *first, "a decoded payload changes through encode and decode");
}

}  // namespace vorn_fuzz
