#pragma once
// The one place where the JavaScript parsers' positions (UTF-16 offsets, as QString indices) become UTF-8
// byte offsets: a prefix table built once per text, so each lookup is exact and constant-time.
#include <cstddef>
#include <string_view>
#include <vector>

namespace vorn_widgets::documents {

class Utf16Offsets {
  public:
    explicit Utf16Offsets(std::string_view utf8);
    // The byte offset of UTF-16 offset `units`; past the end gives the text's length, and an offset between
    // the two halves of a surrogate pair gives the end of that character.
    std::size_t to_utf8(std::size_t units) const;
    std::size_t utf16_length() const { return table_.size() - 1; }

  private:
    std::vector<std::size_t> table_;  // byte offset at each UTF-16 offset, one past the end included
};

}  // namespace vorn_widgets::documents
