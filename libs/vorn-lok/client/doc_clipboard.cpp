/*
 * Adapts the platform's clipboard to the interface the document handles use. A read moves the
 * platform's strings over and maps its kind, and a write picks the platform constructor that fits
 * the kind. Nothing is kept between calls, and platform failures go back to the caller.
 */
#include "vorn-lok/client/doc_clipboard.hpp"

#include "vorn-platform/clipboard.hpp"

namespace vorn_lok::client {

namespace system = vorn_platform::clipboard;

vorn::Result<ClipboardContent> SystemClipboard::read() {
    auto read = system::clipboard_read();
    if (!read) return vorn::fail(std::move(read.error()));
    // The strings are moved over whatever the kind, so HTML keeps its plain-text alternative. The
    // kind starts as Empty, which is why that case below assigns nothing.
    ClipboardContent content{ClipboardContent::Kind::Empty, std::move(read->html), std::move(read->text),
                             std::move(read->png)};
    switch (read->kind) {
        case system::ClipboardContent::Kind::Html:
            content.kind = ClipboardContent::Kind::Html;
            break;
        case system::ClipboardContent::Kind::Image:
            content.kind = ClipboardContent::Kind::Image;
            break;
        case system::ClipboardContent::Kind::Text:
            content.kind = ClipboardContent::Kind::Text;
            break;
        case system::ClipboardContent::Kind::Empty:
            break;
    }
    return content;
}

vorn::Status SystemClipboard::write(const ClipboardWrite& content) {
    switch (content.kind) {
        case ClipboardWrite::Kind::Text:
            return system::clipboard_write(system::ClipboardWrite::of_text(content.text));
        case ClipboardWrite::Kind::Html:
            return system::clipboard_write(system::ClipboardWrite::of_html(content.html, content.text));
        case ClipboardWrite::Kind::Png:
            break;
    }
    // Png breaks out of the switch to here, so the function ends in a return whatever the kind.
    return system::clipboard_write(system::ClipboardWrite::of_png(content.png));
}

}  // namespace vorn_lok::client
