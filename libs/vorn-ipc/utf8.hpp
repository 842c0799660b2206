#pragma once
// UTF-8 checks shared by the payload codec, file URLs and the log relay.
#include <string>
#include <string_view>

namespace vorn_ipc {

bool is_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each invalid sequence (its longest valid-looking start) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vorn_ipc
