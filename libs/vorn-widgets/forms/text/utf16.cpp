#include "vorn-widgets/forms/text/utf16.hpp"

#include "vorn-widgets/forms/text/segments.hpp"

namespace vorn_widgets::forms::text {

std::size_t utf16_to_utf8(std::string_view text, std::size_t units) {
    std::size_t seen = 0;
    std::size_t at = 0;
    while (at < text.size() && seen < units) {
        const std::size_t len = char_length(text, at);
        seen += len == 4 ? 2 : 1;
        at += len;
    }
    return at;
}

std::size_t utf8_to_utf16(std::string_view text, std::size_t bytes) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < text.size() && at < bytes) {
        const std::size_t len = char_length(text, at);
        units += len == 4 ? 2 : 1;
        at += len;
    }
    return units;
}

QString to_qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string from_qstring(const QString& text) { return text.toStdString(); }

}  // namespace vorn_widgets::forms::text
