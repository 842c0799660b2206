/*
 * Copies, cuts and pastes in a document of the engine on behalf of a client request. Each handler
 * decodes its payload, enters the document through with_document, settles the input, posts the
 * matching .uno command and then judges success by the engine's own state, not by the command
 * alone: flavours on the clipboard, a selection that is gone, or new undo steps. Pasted content is
 * checked in full before the engine sees it: images must decode, text must be UTF-8, and images
 * inlined in HTML must decode too. A paste that did not take effect is undone.
 */
#include "vorn-lok/worker/clipboard.hpp"

#include <fmt/format.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>

#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kNoSelection = 0;
constexpr int kComplexSelection = 3;

// Whether the pasted image ended selected: getSelectionType's complex selection, or else the engine's
// graphic-selection report, which comes from the engine's thread.
bool image_selected(std::uint64_t id, const ffi::Document& d) {
    // The direct question comes first because it needs no waiting; only when it says no does the
    // call wait, up to kCheckWait, for the report on this document.
    if (ffi::selection_type(d) == kComplexSelection) return true;
    return events::event_store().wait_for_graphic_selection(id, kCheckWait);
}

// The CRC-32 that PNG uses, in its reflected form: bits leave on the right, the register starts as
// all ones and is inverted at the end. The nine bytes "123456789" give 0xcbf43926, and empty input
// gives 0.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Built on the first call and shared afterwards; C++ guards the initialisation of a local
    // static against concurrent first calls.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Needs four readable bytes at p. The bytes are widened before the shift, because a first byte of
// 0x80 or more shifted by 24 would not fit an int.
std::uint32_t big_endian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The chunk structure of a PNG file: signature, IHDR first, every chunk's CRC, IEND last. Qt's reader
// lets a damaged chunk through, which a strict decoder refuses.
vorn::Status check_png_chunks(std::span<const std::uint8_t> png) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto bad = [](std::string text) { return vorn::fail(vorn::ErrorKind::InvalidData, std::move(text)); };
    if (png.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        return bad("invalid png signature");
    std::size_t at = 8;
    bool first = true;
    while (true) {
        // A chunk is at least 12 bytes: length, type and CRC, four each. `at` never passes the
        // end, so the subtraction cannot wrap.
        if (png.size() - at < 12) return bad("unexpected end of data");
        std::uint32_t length = big_endian(&png[at]);
        std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The length is compared with what is left, not added to the position, so a huge value
        // from the file cannot overflow the test. Only after it may the CRC behind the data be
        // read.
        if (length > png.size() - at - 12) return bad("unexpected end of data");
        if (first && type != "IHDR") return bad("chunk is out of order");
        first = false;
        std::uint32_t crc = big_endian(&png[at + 8 + length]);
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the 4 extra bytes.
        if (crc32(png.subspan(at + 4, length + 4)) != crc)
            return bad(fmt::format("crc error in chunk {}", type));
        // An IHDR with its 13 data bytes takes 25 in all, so the second chunk starts at 33.
        at += 12 + length;
        // IEND is the only way to succeed: data that stops before it fails one of the size checks
        // above.
        if (type == "IEND") return {};
    }
}

// Decodes image bytes with Qt's readers (QtGui without an application); the format is guessed from the
// data and must be one of `formats`. The error is the reader's own message.
vorn::Status decode_image(std::span<const std::uint8_t> bytes, std::initializer_list<const char*> formats) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Asked before anything is decoded. Data that no reader recognises gives an empty format,
    // which matches none of the accepted names and is refused like a foreign one.
    QByteArray format = reader.format();
    bool known = false;
    for (const char* f : formats) known = known || format == f;
    if (!known)
        return vorn::fail(vorn::ErrorKind::InvalidData, "the image format is not one of the accepted");
    // Recognising the format looks only at the start of the data; the read has to decode the
    // pixels as well, and a null image means that it failed.
    QImage image = reader.read();
    if (image.isNull())
        return vorn::fail(vorn::ErrorKind::InvalidData, reader.errorString().toLower().toStdString());
    return {};
}

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Also the answer for '=', so padding in a place where it is not allowed is reported as an
    // invalid symbol.
    return -1;
}

// The code point that starts at `at` of a valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1};
    // The lead byte gives the length, and the mask keeps its payload: 5, 4 or 3 bits for 2, 3 or 4
    // bytes. The bytes E2 80 89 become U+2009, a thin space.
    std::size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
    char32_t cp = b & (0x7f >> n);
    for (std::size_t i = 1; i < n && at + i < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
    return {cp, n};
}

// The same set of characters as white_space::is_white_space; the two must be changed together.
bool is_white_space(char32_t c) {
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

// Every "data:image/" of an HTML text must carry base64 data that decodes as an image.
vorn::Status check_inline_images(std::string_view html) {
    constexpr std::string_view kData = "data:image/";
    constexpr std::string_view kBase64 = ";base64,";
    std::size_t from = 0;
    while (true) {
        std::size_t found = html.find(kData, from);
        if (found == std::string_view::npos) return {};
        std::size_t marker = html.find(kBase64, found + kData.size());
        if (marker == std::string_view::npos)
            return vorn::fail(vorn::ErrorKind::InvalidData, "an inline image is not base64");
        std::size_t begin = marker + kBase64.size();
        std::size_t end = begin;
        // The data ends at a quote, a closing bracket, white space or the end of the text, which
        // covers both attributes and CSS url(...). Walking by code points finds white space of
        // several bytes too, and relies on the caller having checked the UTF-8.
        while (end < html.size()) {
            char c = html[end];
            if (c == '"' || c == '\'' || c == ')') break;
            auto [cp, length] = code_point_at(html, end);
            if (is_white_space(cp)) break;
            end += length;
        }
        // Empty data decodes to no bytes without an error here and is then refused by
        // decode_image, which finds no format in it.
        auto bytes = decode_base64(html.substr(begin, end - begin));
        if (!bytes)
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("an inline image is bad base64: {}", bytes.error().message));
        auto image = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        if (auto decoded = decode_image(image, {"png", "jpeg", "gif", "webp", "bmp"}); !decoded)
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("an inline image does not decode: {}", decoded.error().message));
        // The search goes on behind the data just checked, so every further image gets its own
        // check and the first bad one ends the call.
        from = end;
    }
}

}  // namespace

std::string paste_arguments() {
    return R"({"AnchorType":{"type":"unsigned short","value":"1"},)"
           R"("IgnoreComments":{"type":"boolean","value":"true"},)"
           R"("SkipDetection":{"type":"boolean","value":"true"}})";
}

// Strict decoding: the length must be a multiple of 4, padding is required and may stand only at
// the very end, and line breaks are not skipped. Empty text gives an empty result.
vorn::Result<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return vorn::fail(vorn::ErrorKind::InvalidData, "invalid input length");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            auto c = static_cast<unsigned char>(text[i + j]);
            // Padding counts only as the third or fourth symbol of the last group. After it no
            // other symbol may follow, so "TQ=A" fails on the 'A'.
            if (c == '=' && last && j >= 2) {
                ++padding;
                v[j] = 0;
                continue;
            }
            if (padding > 0 || (v[j] = base64_value(c)) < 0)
                return vorn::fail(vorn::ErrorKind::InvalidData,
                                  fmt::format("invalid symbol {}, offset {}", c, i + j));
        }
        // Four symbols of 6 bits make 24 bits. "TQ==" gives 0x4d0000, the single byte 'M'. "TR=="
        // gives 0x4d1000, whose lower 16 bits are not zero, so it is refused at the 'R'.
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // Canonical: the bits that padding drops must be zero.
        if ((padding == 1 && (n & 0xff) != 0) || (padding == 2 && (n & 0xffff) != 0))
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("invalid last symbol {}, offset {}",
                                          static_cast<int>(static_cast<unsigned char>(text[i + 3 - padding])),
                                          i + 3 - padding));
        out.push_back(static_cast<char>(n >> 16));
        if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
        if (padding < 1) out.push_back(static_cast<char>(n & 0xff));
    }
    return out;
}

vorn::Status check_paste_content(std::string_view mime, std::span<const std::uint8_t> content) {
    if (mime != kPlainTextMime && mime != kHtmlMime && mime != kPngMime)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "unsupported paste flavor");
    if (content.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "an empty paste");
    if (mime == kPngMime) {
        // The chunks are checked before the decoding, and either failure is reported under the
        // same heading.
        auto decoded = check_png_chunks(content);
        if (decoded) decoded = decode_image(content, {"png"});
        if (!decoded)
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              fmt::format("the png does not decode: {}", decoded.error().message));
        return {};
    }
    std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    // Must come before the HTML check, which steps through the text by lead bytes.
    if (!vorn_ipc::is_utf8(text)) return vorn::fail(vorn::ErrorKind::InvalidData, "the text is not UTF-8");
    if (mime == kHtmlMime) return check_inline_images(text);
    return {};
}

Reply copy_flavours(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    auto flavours = with_document(*doc, [&](const ffi::Document& d) -> vorn::Result<client::CopyReply> {
        client::CopyReply reply;
        if (auto settled = settle_input(*doc, d); !settled) return vorn::fail(settled.error());
        // Nothing selected is a success with no flavours. No copy is posted in that case.
        if (ffi::selection_type(d) == kNoSelection) return reply;
        if (auto posted = post_and_wait(*doc, d, ".uno:Copy", std::nullopt); !posted)
            return vorn::fail(posted.error());
        constexpr std::array<std::string_view, 3> kAsked = {kHtmlMime, kPlainTextMime, kPngMime};
        auto got = ffi::get_clipboard(d, kAsked);
        if (!got) return vorn::fail(got.error());
        // Something was selected, so an empty clipboard after the copy is a failure and not an
        // empty reply.
        if (got->empty()) return vorn::fail(vorn::ErrorKind::Other, "the copy produced no flavor");
        for (auto& f : *got) {
            // Zero bytes at the end of a text are dropped, so "ab\0" arrives as "ab". Other
            // flavours are binary, where a zero may belong to the data.
            if (f.mime.starts_with("text/"))
                while (!f.data.empty() && f.data.back() == '\0') f.data.pop_back();
            reply.flavours.push_back({std::move(f.mime), Bytes(f.data.begin(), f.data.end())});
        }
        log::info(kTargetInput, "lok-worker: copied {} flavors", reply.flavours.size());
        return reply;
    });
    if (!flavours) return vorn::fail(flavours.error());
    return flavours->encode();
}

Reply cut_selection(const ffi::Office&, Payload payload) {
    auto doc = client::decode_doc(payload);
    if (!doc) return vorn::fail(doc.error());
    return with_document(*doc, [&](const ffi::Document& d) -> Reply {
        if (auto settled = settle_input(*doc, d); !settled) return vorn::fail(settled.error());
        if (auto posted = post_and_wait(*doc, d, ".uno:Cut", std::nullopt); !posted)
            return vorn::fail(posted.error());
        // The cut is judged by its effect: a selection that is still there means the text was not
        // removed.
        if (ffi::selection_type(d) != kNoSelection)
            return vorn::fail(vorn::ErrorKind::Other, "the selection survived the cut");
        return Bytes{};
    });
}

Reply paste_flavour(const ffi::Office&, Payload payload) {
    auto request = client::PasteRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // Done before the document is entered, so refused content reaches neither its clipboard nor
    // its undo list.
    if (auto checked = check_paste_content(request->mime, request->data); !checked)
        return vorn::fail(checked.error());
    return with_document(request->doc, [&](const ffi::Document& d) -> Reply {
        if (auto settled = settle_input(request->doc, d); !settled) return vorn::fail(settled.error());
        // The undo list is the measure of the paste: it is read after the input has settled and
        // again after the command, and the difference is what the paste added.
        auto before = read_undo_steps(d);
        if (!before) return vorn::fail(before.error());
        if (auto put = ffi::set_clipboard(d, request->mime, request->data); !put)
            return vorn::fail(put.error());
        if (auto posted = post_and_wait(request->doc, d, ".uno:Paste", paste_arguments()); !posted)
            return vorn::fail(posted.error());
        auto after = read_undo_steps(d);
        if (!after) return vorn::fail(after.error());
        std::size_t added = count_new_steps(*before, *after);
        // A PNG must also end up selected. The && order means that the wait for the selection
        // report happens only when a step was added at all.
        bool done = added > 0 && (request->mime != kPngMime || image_selected(request->doc, d));
        if (!done) {
            // Only the steps that this paste added are taken back, so earlier edits stay. If the
            // undo itself fails, its error is returned in place of the paste's.
            if (auto undone = undo_steps(request->doc, d, added); !undone) return vorn::fail(undone.error());
            log::warn(kTargetInput, "lok-worker: paste of {} failed, {} steps undone", request->mime, added);
            return vorn::fail(vorn::ErrorKind::Other,
                              fmt::format("the engine did not paste {}", request->mime));
        }
        log::info(kTargetInput, "lok-worker: pasted {}, {} bytes", request->mime, request->data.size());
        return Bytes{};
    });
}

}  // namespace vorn_lok::worker
