#pragma once
// What the fuzz targets share: the entry point's signature, a stop that shows the broken property, and the
// round trip every payload type must survive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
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

// A fresh folder in the temporary folder ($TMPDIR; scripts/fuzz points it at /dev/shm), removed at exit.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(std::string_view name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) broken("no temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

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
