/*
 * Converts offsets both ways with one shared forward walk over the UTF-8 text: each direction
 * limits the count it is given, leaves the other limit at SIZE_MAX and returns the opposite count.
 */
#include "vorn-widgets/forms/text/utf16.hpp"

#include <cstdint>

#include "vorn-widgets/forms/text/segments.hpp"

namespace vorn_widgets::forms::text {

namespace {

struct Walked {
    std::size_t units = 0;
    std::size_t bytes = 0;
};

// Walks whole characters from the start while both counts are below their limits.
Walked walk(std::string_view text, std::size_t unit_limit, std::size_t byte_limit) {
    Walked w;
    while (w.bytes < text.size() && w.units < unit_limit && w.bytes < byte_limit) {
        const std::size_t len = char_length(text, w.bytes);
        // A four-byte character is a surrogate pair in UTF-16. With a limit of 2, "a😀" walks to 1
        // unit, then to 3 units and 5 bytes.
        w.units += len == 4 ? 2 : 1;
        w.bytes += len;
    }
    return w;
}

}  // namespace

std::size_t utf16_to_utf8(std::string_view text, std::size_t units) {
    return walk(text, units, SIZE_MAX).bytes;
}

std::size_t utf8_to_utf16(std::string_view text, std::size_t bytes) {
    return walk(text, SIZE_MAX, bytes).units;
}

QString to_qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string from_qstring(const QString& text) { return text.toStdString(); }

}  // namespace vorn_widgets::forms::text
