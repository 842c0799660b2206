#include "vorn-lok/white_space.hpp"

#include <cstddef>

namespace vorn_lok::white_space {

namespace {

// The length of the white-space character that starts at text[i], 0 when none does.
std::size_t space_at(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return is_white_space(c) ? 1 : 0;
    std::size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;  // no white space lies above U+FFFF
    if (len == 0 || i + len > text.size()) return 0;
    char32_t cp = c & (0x7f >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    return is_white_space(cp) ? len : 0;
}

// The length of the white-space character that ends just before text[end], 0 when none does.
std::size_t space_before(std::string_view text, std::size_t end) {
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        if (space_at(text, end - len) == len) return len;
    }
    return 0;
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = space_at(text, begin);
        if (len == 0) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t len = space_before(text, end);
        if (len == 0) break;
        end -= len;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vorn_lok::white_space
