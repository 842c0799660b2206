#include "vorn-widgets/documents/offsets.hpp"

namespace vorn_widgets::documents {

Utf16Offsets::Utf16Offsets(std::string_view utf8) {
    table_.reserve(utf8.size() + 1);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::size_t next = std::min(i + len, utf8.size());
        table_.push_back(i);
        // A four-byte character is a surrogate pair: its second unit maps to the character's end.
        if (len == 4) table_.push_back(next);
        i = next;
    }
    table_.push_back(utf8.size());
}

std::size_t Utf16Offsets::to_utf8(std::size_t units) const {
    return units < table_.size() ? table_[units] : table_.back();
}

}  // namespace vorn_widgets::documents
