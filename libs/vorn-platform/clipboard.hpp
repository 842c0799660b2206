#pragma once
// The window process's one door to the desktop's main clipboard (on X11 the CLIPBOARD selection): plain text,
// HTML with a plain-text alternative, and images as PNG. Calls may come from any thread; they are serialised
// by "the clipboard lock" and carried out on the thread of the running QGuiApplication, which serves what was
// written to other programs from its event loop. A caller must not hold a lock that the UI thread waits for.
#include <cstdint>
#include <string>

#include "vorn-base/error.hpp"

namespace vorn_platform::clipboard {

// What a read gives. Html carries the plain text offered with it (empty when none was); Image carries PNG
// bytes.
struct ClipboardContent {
    enum class Kind { Html, Image, Text, Empty };
    Kind kind = Kind::Empty;
    std::string html;
    std::string text;
    std::string png;

    bool operator==(const ClipboardContent&) const = default;
};

// What a write offers: a text, an HTML text with its plain alternative, or the bytes of an image file.
struct ClipboardWrite {
    enum class Kind { Text, Html, Png };
    Kind kind = Kind::Text;
    std::string text;
    std::string html;
    std::string png;

    static ClipboardWrite of_text(std::string text) { return {Kind::Text, std::move(text), {}, {}}; }
    static ClipboardWrite of_html(std::string html, std::string alt_text) {
        return {Kind::Html, std::move(alt_text), std::move(html), {}};
    }
    static ClipboardWrite of_png(std::string bytes) { return {Kind::Png, {}, {}, std::move(bytes)}; }
};

// An image as the desktop exchanges it: 4 bytes a pixel (red, green, blue, alpha), rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string pixels;
};

vorn::Result<ClipboardContent> clipboard_read();
vorn::Status clipboard_write(const ClipboardWrite& write);

// The image as PNG file bytes; fails when its pixel bytes are fewer than its size needs.
vorn::Result<std::string> encode_clipboard_image(const RgbaImage& image);

}  // namespace vorn_platform::clipboard
