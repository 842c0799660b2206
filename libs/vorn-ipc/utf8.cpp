#include "vorn-ipc/utf8.hpp"

#include <cstdint>

namespace vorn_ipc {

namespace {

// Length of the well-formed sequence at s[i], or 0 when it is malformed; `taken` is then the length of the
// maximal subpart to replace by one U+FFFD (at least 1).
size_t sequence_at(std::string_view s, size_t i, size_t& taken) {
    auto b = [&](size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    std::uint8_t c = b(0);
    taken = 1;
    if (c < 0x80) return 1;
    size_t len;
    std::uint8_t lo = 0x80, hi = 0xbf;  // range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return 0;
        std::uint8_t d = b(k);
        bool ok = k == 1 ? (d >= lo && d <= hi) : (d >= 0x80 && d <= 0xbf);
        if (!ok) return 0;
        taken = k + 1;
    }
    return len;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    size_t taken = 0;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sequence_at(bytes, i, taken);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t taken = 0;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sequence_at(bytes, i, taken);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += taken;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace vorn_ipc
