#pragma once
// Copy, cut and paste between the window process and the engine's per-view clipboard. A paste is tested
// before the engine sees it (flavour, UTF-8, images that decode) and after (it must add undo steps; an
// image must end selected); a paste judged to have failed is undone.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/load.hpp"

namespace vorn_lok::worker {

inline constexpr std::string_view kPlainTextMime = "text/plain;charset=utf-8";
inline constexpr std::string_view kHtmlMime = "text/html";
inline constexpr std::string_view kPngMime = "image/png";

// The argument text posted with ".uno:Paste".
std::string paste_arguments();

// Strict standard base64 (padding required, canonical); the error is the decoder's message.
vorn::Result<std::string> decode_base64(std::string_view text);
// The checks a flavour passes before anything is posted, with the refusal texts of the protocol.
vorn::Status check_paste_content(std::string_view mime, std::span<const std::uint8_t> content);

Reply copy_flavours(const ffi::Office& office, Payload payload);  // 16
Reply paste_flavour(const ffi::Office& office, Payload payload);  // 17
Reply cut_selection(const ffi::Office& office, Payload payload);  // 18

}  // namespace vorn_lok::worker
