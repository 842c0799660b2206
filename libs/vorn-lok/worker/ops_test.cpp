// The request handlers' rules that need no engine: refusals, counts, option texts and the layer store.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "vorn-lok/worker/clipboard.hpp"
#include "vorn-lok/worker/input.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-lok/worker/save.hpp"
#include "vorn-lok/worker/tiles.hpp"

namespace {

namespace w = vorn_lok::worker;
using vorn_lok::commands::ArgKind;
using vorn_lok::events::UndoAction;

// The refused values carry the 0x2000 bit (Ctrl) on one of the codes 0x210, 0x216 and 0x303, and a
// further 0x1000 or 0x4000 bit does not lift the refusal: 0x6216 is 0x4000 + 0x2000 + 0x216. The
// message prints the key in decimal, so 0x2210 reads "key 8720 closes the kernel's frame".
TEST(InputRules, FrameClosingKeys) {
    for (std::int64_t key : {0x2210, 0x2216, 0x2303, 0x3210, 0x3303, 0x6216})
        EXPECT_EQ(w::frame_closing_key(key), fmt::format("key {} closes the kernel's frame", key)) << key;
    // Plain Q, W and F4, Alt+F4 (0x4000) and other Ctrl keys pass.
    for (std::int64_t key : {0x210, 0x216, 0x303, 0x4303, 0x1303, 0x2200, 0})
        EXPECT_EQ(w::frame_closing_key(key), std::nullopt);
}

TEST(InputRules, StepTargets) {
    // The target is the current index plus the step, held within 0 and count - 1: 2 - 5 gives 0,
    // and 1 + 5 with three items gives 2. With no items it is 0.
    struct Case {
        int current, count;
        std::int64_t step;
        int target;
    };
    // The INT64_MAX and INT64_MIN steps are there for overflow: 2 + INT64_MAX does not fit in 64
    // bits, yet the target must still be the last item.
    for (const Case& c : {Case{2, 5, -5, 0}, Case{1, 3, 5, 2}, Case{0, 1, 3, 0}, Case{0, 0, -1, 0},
                          Case{1, 3, 1, 2}, Case{2, 3, INT64_MAX, 2}, Case{2, 3, INT64_MIN, 0}})
        EXPECT_EQ(w::step_target(c.current, c.count, c.step), c.target) << c.current << "+" << c.step;
}

// Both lists run from newest to oldest. The count is the number of entries ahead of the step that
// was newest before: with b newest, {c, b, a} has one new step.
TEST(NamedRules, NewUndoSteps) {
    UndoAction a{"Typing", "t1"}, b{"Bold", "t2"}, c{"Table", "t3"};
    std::vector<UndoAction> none;
    std::vector<UndoAction> before{b, a};
    // With no earlier history there is no step to look for, so the whole list counts.
    EXPECT_EQ(w::count_new_steps(none, std::vector{c, b}), 2u);
    EXPECT_EQ(w::count_new_steps(before, std::vector{c, b, a}), 1u);
    EXPECT_EQ(w::count_new_steps(before, before), 0u);
    // The earlier newest step is gone (undone, or the history was cut): every later step is new.
    EXPECT_EQ(w::count_new_steps(before, std::vector{c, a}), 2u);
}

TEST(NamedRules, Counts) {
    // White space around the number and a leading plus are accepted.
    EXPECT_EQ(w::parse_count(".uno:UndoCount", " 12\n").value(), 12u);
    EXPECT_EQ(w::parse_count(".uno:UndoCount", "+3").value(), 3u);
    EXPECT_EQ(w::parse_count(".uno:UndoCount", "18446744073709551615").value(), UINT64_MAX);
    // 18446744073709551616 is one more than UINT64_MAX and must be refused, not wrapped to 0. The
    // message repeats the text as it came, so the single space is still in it.
    for (std::string_view bad : {"", "+", "-1", "3x", "18446744073709551616", " "})
        EXPECT_EQ(w::parse_count(".uno:UndoCount", bad).error().message,
                  fmt::format("a bad .uno:UndoCount: {}", bad));
}

// Trailing zeros, and a point left bare by them, go only from Float arguments. The same "12.0"
// given as Text stays whole, since there it is the value itself.
TEST(NamedRules, ExpectedStateTexts) {
    EXPECT_EQ(w::expected_state_text(ArgKind::Float, "12.0"), "12");
    EXPECT_EQ(w::expected_state_text(ArgKind::Float, "10.5"), "10.5");
    EXPECT_EQ(w::expected_state_text(ArgKind::Float, "10.50"), "10.5");
    EXPECT_EQ(w::expected_state_text(ArgKind::Text, "12.0"), "12.0");
    EXPECT_EQ(w::expected_state_text(ArgKind::FontName, "DejaVu Sans"), "DejaVu Sans");
}

TEST(NamedRules, ReadableQueries) {
    for (std::string_view q :
         {".uno:Undo", ".uno:SlideCheck", ".uno:AutoFilterValues?col=1", ".uno:DefinedNames",
          ".uno:DefinedNames?x", ".uno:CommandStates?a&b",
          ".uno:SheetGeometryData?columns=true&rows=true&sizes=true&hidden=true&filtered=false&"
          "groups=false"})
        EXPECT_TRUE(w::is_readable_query(q)) << q;
    // A known name is not enough. .uno:Undo takes no argument, the sheet geometry query with only
    // its first argument is refused, and names are compared with their case.
    for (std::string_view q :
         {".uno:Undo?x", ".uno:Save", ".uno:SheetGeometryData?columns=true", "", ".uno:undo"})
        EXPECT_FALSE(w::is_readable_query(q)) << q;
}

// Encodes a 4 by 3 picture in memory. The last chunk of a PNG is IEND and its last four bytes are
// that chunk's checksum, which the damaged variants in PasteContent rely on.
std::string png_bytes() {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The size is passed along with the pointer, so the zero bytes inside a PNG do not end the text
// early.
std::string base64(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Views the text's bytes without copying them; the content only has to live until the call
// returns.
vorn::Status check(std::string_view mime, std::string_view content) {
    return w::check_paste_content(
        mime, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

TEST(ClipboardRules, PasteArgumentsAndBase64) {
    EXPECT_EQ(w::paste_arguments().size(), 153u);
    EXPECT_EQ(w::decode_base64("aGVsbG8=").value(), "hello");
    EXPECT_EQ(w::decode_base64("aGVsbA==").value(), "hell");
    EXPECT_EQ(w::decode_base64("").value(), "");
    // In order: padding missing, unused low bits set in the last character (9 is 61, binary
    // 111101, where 8 is 60 with both low bits clear), padding in the middle, a character outside
    // the alphabet, one character that cannot fill a byte, and data after the padding. The last
    // two literals join into one string.
    for (std::string_view bad : {"aGVsbG8", "aGVsbG9=", "aGVs=G8=", "aGV$bG8=", "a===",
                                 "aGVsbA=="
                                 "x"})
        EXPECT_FALSE(w::decode_base64(bad)) << bad;
}

TEST(ClipboardRules, PasteContent) {
    std::string png = png_bytes();
    EXPECT_TRUE(check("image/png", png));
    std::string bad_crc = png;
    // Flips one bit in the checksum of IEND, so the picture data is whole and only the checksum
    // test can refuse it.
    bad_crc[png.size() - 1] ^= 1;
    struct Case {
        std::string mime, content, error;
    };
    std::string image = "data:image/png;base64," + base64(png);
    // Cutting four bytes removes just the checksum of IEND. The byte 0xc3 opens a two-byte UTF-8
    // sequence that never ends. In the case with two images the first is good, so the refusal
    // shows that the check goes on to the second, whose data is only the three letters GIF.
    for (const Case& c : std::vector<Case>{
             {"text/plain", "x", "unsupported paste flavor"},
             {"image/png", "", "an empty paste"},
             {"image/png", "GIF89a", "the png does not decode: invalid png signature"},
             {"image/png", png.substr(0, png.size() - 4), "the png does not decode: unexpected end of data"},
             {"image/png", bad_crc, "the png does not decode: crc error in chunk IEND"},
             {"text/plain;charset=utf-8", "\xc3", "the text is not UTF-8"},
             {"text/html", "<img src='data:image/png," + base64(png) + "'>", "an inline image is not base64"},
             {"text/html", "<img src=\"" + image + "\"><img src=\"data:image/gif;base64,R0lG\">",
              "an inline image does not decode: "},
             {"text/html", "<img src=\"data:image/png;base64,aGV$bG8=\">", "an inline image is bad base64: "},
         }) {
        auto r = check(c.mime, c.content);
        ASSERT_FALSE(r) << c.error;
        // Only the start is compared, because some messages go on with the decoder's own detail
        // after the colon.
        EXPECT_TRUE(r.error().message.starts_with(c.error)) << r.error().message;
    }
    // The data ends at a quote, a parenthesis or white space (also Unicode white space).
    for (std::string html : {"<img src=\"" + image + "\">", "<div style=\"background:url(" + image + ")\">",
                             "<p>" + image + " tail</p>", "<p>" + image + "\u00a0tail</p>"})
        EXPECT_TRUE(check("text/html", html)) << html;
}

TEST(SaveRules, OptionTexts) {
    // A page range of 0 to 0 and 0 handouts leave their keys out instead of writing zeros. The
    // texts are compared whole, so key order and the quoting of the values count too.
    EXPECT_EQ(
        w::pdf_options(0, 0, false, false, 0),
        R"({"ExportNotes":{"type":"boolean","value":"false"},"ExportNotesInMargin":{"type":"boolean","value":"false"},)"
        R"("ExportTrackedChanges":{"type":"boolean","value":"false"}})");
    // Comments asked for in the margin become annotations.
    EXPECT_EQ(
        w::pdf_options(2, 2, true, true, 3),
        R"({"ExportHandouts":{"type":"long","value":"3"},"ExportNotes":{"type":"boolean","value":"true"},)"
        R"("ExportNotesInMargin":{"type":"boolean","value":"false"},)"
        R"("ExportTrackedChanges":{"type":"boolean","value":"true"},"PageRange":{"type":"string","value":"2-2"}})");
    // The first field is the separator's character code in decimal: the comma is 44.
    EXPECT_EQ(w::text_export_options(44), "44,34,76,1,1/1,1033,false,false,true,false,false");
    EXPECT_EQ(w::quoted_char(U'\t'), "'\\t'");
    EXPECT_EQ(w::quoted_char(U','), "','");
    EXPECT_EQ(w::quoted_char(U'\''), "'\\''");
    EXPECT_EQ(w::quoted_char(U'é'), "'é'");
}

TEST(TileRules, Geometry) {
    // The limit on the pixel count falls between these two sizes: 4096 * 4095 = 16773120 passes
    // and 4096 * 4096 = 16777216 is refused.
    EXPECT_EQ(w::tile_pixels(3840, 3840, 4096, 4095), 4096u * 4095);
    EXPECT_EQ(w::tile_pixels(3840, 3840, 4096, 4096), std::nullopt);
    EXPECT_EQ(w::tile_pixels(0, 3840, 256, 256), std::nullopt);
    EXPECT_EQ(w::tile_pixels(2147483648, 3840, 256, 256), std::nullopt);
    // Both this product and the next are exactly 2^64, which wraps to 0 in 64 bits. A limit tested
    // only after a plain multiplication would let them through.
    EXPECT_EQ(w::tile_pixels(3840, 3840, 1ull << 63, 2), std::nullopt);
    EXPECT_EQ(w::tile_pixels(3840, 3840, 1ull << 32, 1ull << 32), std::nullopt);
    EXPECT_EQ(w::tile_pixels(2147483647, 1, 1, 1), 1u);
}

TEST(TileRules, SlideHashes) {
    EXPECT_EQ(w::slide_hash(R"({"slides":[{"hash":"a1"},{"hash":"b2"}]})", 1).value(), "b2");
    // A hash that is a number is refused, not turned into text, and a wrong shape at any level
    // gives the same message as an index past the end.
    for (std::string_view bad : {R"({"slides":[{"hash":7}]})", R"({"slides":[]})", R"({"slides":{}})", "[]"})
        EXPECT_EQ(w::slide_hash(bad, 0).error().message, "no such slide") << bad;
    EXPECT_FALSE(w::slide_hash("{", 0));
}

// The parts of this test share one document id, and each part has to leave the store without
// layers of that document before the next one fills it.
TEST(TileRules, LayerPieces) {
    constexpr std::size_t kMiB = 1 << 20;
    std::uint64_t doc = 77;
    w::SlideLayerBuffers layers;
    layers.push_back(std::vector<std::uint8_t>(20 * kMiB, 1));
    // A missing layer still takes up its index, so the empty buffer after it is layer 2.
    layers.push_back(std::nullopt);
    layers.push_back(std::vector<std::uint8_t>{});
    w::keep_slide_layers(doc, std::move(layers));
    auto first = w::take_piece(doc, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->total, 20 * kMiB);
    EXPECT_EQ(first->piece.size(), 16 * kMiB);
    // The next offset is where the first piece ended: 16 MiB were taken, and the remaining 20 - 16
    // = 4 MiB come now.
    auto second = w::take_piece(doc, 0, 16 * kMiB);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->piece.size(), 4 * kMiB);
    // An empty buffer is taken whole at offset 0; then nothing of the document is left.
    auto empty = w::take_piece(doc, 2, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->piece.empty());
    EXPECT_EQ(w::take_piece(doc, 2, 0).error().message, "no layer 2 from byte 0 waits");

    // A refused piece drops the document's other layers too.
    w::SlideLayerBuffers again;
    again.push_back(std::vector<std::uint8_t>(10, 2));
    again.push_back(std::vector<std::uint8_t>(10, 3));
    w::keep_slide_layers(doc, std::move(again));
    // The offset lies far past the 10 bytes of layer 0. The refusal also removes layer 1, which
    // had not been asked for yet.
    EXPECT_EQ(w::take_piece(doc, 0, 16 * kMiB).error().message,
              fmt::format("no layer 0 from byte {} waits", 16 * kMiB));
    EXPECT_FALSE(w::take_piece(doc, 1, 0));
    // Dropping the document's layers (its close) leaves nothing to take.
    w::SlideLayerBuffers third;
    third.push_back(std::vector<std::uint8_t>(10, 4));
    w::keep_slide_layers(doc, std::move(third));
    w::drop_slide_layers(doc);
    EXPECT_FALSE(w::take_piece(doc, 0, 0));
}

}  // namespace
