/*
 * Converts a path to a percent-encoded file URL and back. Absolute paths in valid UTF-8 survive
 * the round trip; invalid bytes are already replaced before encoding and do not come back.
 */
#include "vorn-ipc/file_url.hpp"

#include "vorn-base/hex.hpp"
#include "vorn-ipc/utf8.hpp"

namespace vorn_ipc {

std::string file_url(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://" + utf8_lossy(path.native());
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // Slash and colon must stay plain, since the scheme runs through this loop too. A percent
        // sign becomes %25, so decoding restores it.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '/' || c == ':' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> file_url_to_path(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (!url.starts_with(scheme)) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    if (rest.starts_with("localhost")) rest.remove_prefix(9);
    // Refuses other hosts and also a longer name: "localhostx/a" is left as "x/a" here.
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = vorn::hex_digit(rest[i + 1]), lo = vorn::hex_digit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return out;
}

}  // namespace vorn_ipc
