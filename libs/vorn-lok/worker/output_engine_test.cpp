// Tiles, part pictures, slides, saving and export against the installed engine, through one worker.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "support/files.hpp"
#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"

namespace {

using namespace vorn_test_support;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Reply = WorkerReply;
using namespace vorn_lok::client;
// The protocol's tile request, not the document view's.
using vorn_lok::client::TileRequest;

class Output : public WorkerSuite {
  protected:
    // Leaves the whole document selected, so a key typed afterwards would act on that selection.
    std::string all_text(std::uint64_t doc) {
        EXPECT_TRUE(command(doc, "edit.select_all").ok());
        return selection_text(doc);
    }
};

// Three pages, each paragraph after the first starting a new page.
std::string three_pages() {
    // The page breaks come from the style P1, which only the second and third paragraphs name; the
    // first has none, so page one is not blank.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:body><office:text><text:p>one</text:p><text:p text:style-name="P1">two</text:p>
<text:p text:style-name="P1">three</text:p></office:text></office:body></office:document>
)";
}

// Counts pages with the qpdf tool. A tool that cannot run or reports a problem gives -1, which
// matches no expected count.
int pdf_pages(const fs::path& pdf) {
    // The quotes let the shell take a path with spaces, but the path itself must hold no single
    // quote. Error text joins the output, though it is read as a number only after a status of 0.
    std::string cmd = "qpdf --show-npages '" + pdf.string() + "' 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    char line[128] = {};
    std::string out;
    while (std::fgets(line, sizeof line, pipe)) out += line;
    int status = ::pclose(pipe);
    return status == 0 ? std::stoi(out) : -1;
}

TEST_F(Output, ATileOfTextHasInkAndOversizedTilesAreRefused) {
    std::uint64_t doc = open_text("tile.fodt", "<text:p>Ink on the page: WWWWWWWW MMMMMMMM</text:p>");
    Reply r = w().send(TileRequest{doc, 0, 0, 7680, 3840, 512, 256});
    ASSERT_TRUE(r.ok()) << r.error();
    auto tile = TileReply::decode(r.payload);
    ASSERT_TRUE(tile);
    // Four bytes for each pixel: 512 * 256 * 4 = 524288.
    ASSERT_EQ(tile->pixels.size(), 512u * 256 * 4);
    std::size_t ink = 0;
    std::size_t opaque = 0;
    for (std::size_t i = 0; i < tile->pixels.size(); i += 4) {
        const std::uint8_t* p = &tile->pixels[i];
        opaque += p[3] == 255;
        // Ink is a pixel that is not fully transparent and has at least one colour channel below
        // 200, so white paper and pale edges do not count.
        ink += p[3] != 0 && (p[0] < 200 || p[1] < 200 || p[2] < 200);
    }
    EXPECT_GT(ink, 100u);
    // An eighth of the bytes is half of the pixels: 524288 / 8 = 65536 of 131072.
    EXPECT_GT(opaque, tile->pixels.size() / 8);

    // One case for each way to be refused: 4096 * 4096 pixels is just over the limit, a width of 0
    // in the document, a width of 0 pixels, and a pixel width whose product with 256 overflows 64
    // bits.
    for (const TileRequest& bad :
         {TileRequest{doc, 0, 0, 3840, 3840, 4096, 4096}, TileRequest{doc, 0, 0, 0, 3840, 256, 256},
          TileRequest{doc, 0, 0, 3840, 3840, 0, 256}, TileRequest{doc, 0, 0, 3840, 3840, ~0ull, 256}})
        EXPECT_EQ(w().send(bad).error(), "bad tile geometry");
    // Negative positions pass to the engine unchanged.
    EXPECT_TRUE(w().send(TileRequest{doc, -3840, -3840, 3840, 3840, 64, 64}).ok());
    EXPECT_EQ(w().send(TileRequest{doc + 1000, 0, 0, 3840, 3840, 64, 64}).error(), "no such document");
}

TEST_F(Output, ATileOffThePageIsTransparentWhateverWasPaintedBefore) {
    // The engine paints nothing outside the page, so those pixels stay as the buffer held them: zeroed,
    // also when the tile before (of the same or a larger size) was full of ink.
    std::uint64_t doc = open_text("reuse.fodt", "<text:p>Ink on the page: WWWWWWWW MMMMMMMM</text:p>");
    // A failed request gives an empty buffer, which the size comparisons below then catch.
    auto pixels = [&](const TileRequest& request) {
        Reply r = w().send(request);
        EXPECT_TRUE(r.ok()) << r.error();
        auto tile = TileReply::decode(r.payload);
        return tile ? tile->pixels : vorn_ipc::Bytes();
    };
    auto nonzero = [](const vorn_ipc::Bytes& b) { return b.size() - std::count(b.begin(), b.end(), 0); };
    const TileRequest on_page{doc, 0, 0, 3840, 3840, 256, 256};
    const TileRequest off_page{doc, -7680, -7680, 3840, 3840, 256, 256};
    const vorn_ipc::Bytes inked = pixels(on_page);
    ASSERT_EQ(inked.size(), 256u * 256 * 4);
    // Without ink in the first tile, the zeros expected in the next one would prove nothing about
    // leftovers.
    ASSERT_GT(nonzero(inked), 0u);
    vorn_ipc::Bytes off = pixels(off_page);
    // An empty answer would have no nonzero bytes either, so the size is compared first.
    EXPECT_EQ(off.size(), inked.size());
    EXPECT_EQ(nonzero(off), 0u);
    // Painting the page again must give the same bytes, so the blank tile in between left no
    // trace.
    EXPECT_EQ(pixels(on_page), inked);
    (void)pixels(TileRequest{doc, 0, 0, 7680, 7680, 512, 512});
    // The tile just before was 512 by 512, four times as many bytes as this one, so ink left in a
    // larger buffer that is used again would show here.
    EXPECT_EQ(nonzero(pixels(off_page)), 0u);
}

TEST_F(Output, PartPicturesAndSlides) {
    std::uint64_t doc = open_text("parts.fodt", "<text:p>Part</text:p>");
    Reply r = w().send(PartPictureRequest{doc, 0, 0, 60, 80});
    ASSERT_TRUE(r.ok()) << r.error();
    // The payload is the bare pixels, with no header to decode: 60 * 80 * 4 = 19200 bytes.
    EXPECT_EQ(r.payload.size(), 60u * 80 * 4);
    // Parts count from 0 and this document has one, so 1 is the first index past the end.
    EXPECT_EQ(w().send(PartPictureRequest{doc, 1, 0, 60, 80}).error(), "no such part");
    EXPECT_EQ(w().send(PartPictureRequest{doc, 0, 0, 0, 80}).error(), "bad part geometry");
    // 4097 * 4096 is 4096 pixels more than 4096 * 4096.
    EXPECT_EQ(w().send(PartPictureRequest{doc, 0, 0, 4097, 4096}).error(), "bad part geometry");
    // 2^31 does not fit a signed 32-bit number. It has to be refused as it stands, with a message
    // other than that for a part that merely does not exist.
    EXPECT_EQ(w().send(PartPictureRequest{doc, 1ull << 31, 0, 60, 80}).error(), "bad part");
    // A text document has no slides: its presentation information is no JSON, and no layer waits.
    EXPECT_EQ(w().send(SlideLayersRequest{doc, 0, 320, 240}).error(),
              "the presentation information is no JSON");
    EXPECT_EQ(w().send(LayerPieceRequest{doc, 0, 0}).error(), "no layer 0 from byte 0 waits");
    EXPECT_EQ(w().send(SlideLayersRequest{doc, 1ull << 31, 320, 240}).error(), "bad part");
    // 2^32 cut to 32 bits would be 0, so the width must be tested before it is narrowed.
    EXPECT_EQ(w().send(SlideLayersRequest{doc, 0, 1ull << 32, 240}).error(), "bad size");
}

TEST_F(Output, SavedDocxAndOdtReopenWithTheSameText) {
    std::uint64_t doc = open_text("save.fodt", "<text:p>Saved text survives</text:p>");
    // The cursor of a newly opened document is at its start, so the typed word lands before the
    // text. It exists only in memory, which shows that the save writes the edited state and not
    // the source file.
    type(doc, "Newer");
    for (std::string format : {"docx", "odt"}) {
        fs::path target = file("saved." + format);
        Reply r = w().send(SaveAsRequest{doc, vorn_ipc::file_url(target), format, ""});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(w().wait_for_log(
            fmt::format("lok-worker: saved as {} to {} ()", format, vorn_ipc::file_url(target))));
        // The saved file opens as a second document while the first stays open for the next
        // format; closing it below keeps the two rounds apart.
        std::uint64_t again = open(target);
        EXPECT_EQ(all_text(again), "NewerSaved text survives") << format;
        EXPECT_TRUE(w().send(CloseRequest{again}).ok());
    }
    EXPECT_EQ(w().send(SaveAsRequest{doc, vorn_ipc::file_url(file("x.odt")), "odt", "takeownership"}).error(),
              "unknown save option");
    // The option is refused before anything is written.
    EXPECT_FALSE(fs::exists(file("x.odt")));
    // A plain file stands where the path needs a folder, so the save fails whatever rights the
    // test runs with.
    write_file(file("a-file"), "x");
    fs::path nowhere = file("a-file") / "x.odt";
    EXPECT_EQ(w().send(SaveAsRequest{doc, vorn_ipc::file_url(nowhere), "odt", ""}).error(),
              "saveAs failed for " + vorn_ipc::file_url(nowhere));
}

TEST_F(Output, PdfExportKeepsThePageRange) {
    write_file(file("pages.fodt"), three_pages());
    std::uint64_t doc = open(file("pages.fodt"));
    struct Case {
        std::uint64_t first, last;
        int pages;
    };
    // 0 to 0 stands for the whole document. Other ranges include both ends: 2 to 3 gives two pages
    // and 2 to 2 gives one.
    for (const Case& c : {Case{0, 0, 3}, Case{2, 3, 2}, Case{2, 2, 1}}) {
        // Each range has its own file, so a PDF from an earlier round cannot pass for this one's.
        fs::path pdf = file(fmt::format("pages-{}-{}.pdf", c.first, c.last));
        Reply r = w().send(ExportPdfRequest{doc, vorn_ipc::file_url(pdf), c.first, c.last, false, false, 0});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(pdf_pages(pdf), c.pages) << c.first << "-" << c.last;
    }
    EXPECT_TRUE(
        w().wait_for_log("lok-worker: exported PDF pages 2-2, comments false, changes false, handouts 0"));
    fs::path refused = file("refused.pdf");
    EXPECT_EQ(w().send(ExportPdfRequest{doc, vorn_ipc::file_url(refused), 3, 2, false, false, 0}).error(),
              "a page range ends first");
    // A reversed range must be refused before the target is created.
    EXPECT_FALSE(fs::exists(refused));
}

// How many comment annotations the PDF holds, counted in its uncompressed form.
int pdf_comments(const fs::path& pdf) {
    fs::path plain = pdf.string() + ".qdf";
    // The rewritten form is uncompressed and has no object streams, so the annotation dictionaries
    // can be found by a plain text search.
    std::string cmd = "qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + plain.string() + "'";
    if (std::system(cmd.c_str()) != 0) return -1;
    std::ifstream in(plain, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    // Relies on the single space that qpdf writes between key and value. Each search starts one
    // byte after the last match, so no match is counted twice.
    for (std::size_t at = bytes.find("/Subtype /Text"); at != std::string::npos;
         at = bytes.find("/Subtype /Text", at + 1))
        ++n;
    return n;
}

TEST_F(Output, CommentsAskedForInTheMarginReachThePdfAsAnnotations) {
    write_file(
        file("noted.fodt"),
        text_document(
            "<text:p>Noted<office:annotation><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "Cara</dc:creator><text:p>A remark</text:p></office:annotation> text</text:p>"));
    std::uint64_t doc = open(file("noted.fodt"));
    // The round without comments is the control: it shows that the one annotation found in the
    // other comes from the option and is not always there.
    for (bool comments : {false, true}) {
        fs::path pdf = file(fmt::format("noted-{}.pdf", comments));
        Reply r = w().send(ExportPdfRequest{doc, vorn_ipc::file_url(pdf), 0, 0, comments, false, 0});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(pdf_comments(pdf), comments ? 1 : 0) << comments;
    }
}

std::string sheet_document() {
    // The cell "a; b" holds one of the separators used below, and the 2 is a true number, so the
    // export meets both kinds of cell.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Data">
<table:table-row><table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>count</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>a; b</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";
}

TEST_F(Output, ASheetExportsAsDelimitedText) {
    write_file(file("sheet.fods"), sheet_document());
    std::uint64_t doc = open(file("sheet.fods"));
    // The cell "a; b" is quoted only when the semicolon separates, as with a tab it is not
    // ambiguous. The number is quoted in both outputs, while plain words are not.
    for (auto [separator, text] :
         {std::pair{U';', "name;count\n\"a; b\";\"2\"\n"}, std::pair{U'\t', "name\tcount\na; b\t\"2\"\n"}}) {
        // Both rounds write the same path, so the second export also has to replace the first file
        // completely.
        fs::path out = file("sheet-out.csv");
        Reply r =
            w().send(ExportTextRequest{doc, vorn_ipc::file_url(out), static_cast<std::uint64_t>(separator)});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(read_file(out), text);
    }
    EXPECT_TRUE(w().wait_for_log("lok-worker: exported text split by '\\t'"));
    // 0xd800 is a surrogate and 0x110000 is one past the last Unicode code point, so neither is a
    // character that could separate fields.
    EXPECT_EQ(w().send(ExportTextRequest{doc, vorn_ipc::file_url(file("x.csv")), 0xd800}).error(),
              "a bad separator");
    EXPECT_EQ(w().send(ExportTextRequest{doc, vorn_ipc::file_url(file("x.csv")), 0x110000}).error(),
              "a bad separator");
}

TEST_F(Output, UndoOnASheetMovesItsCount) {
    write_file(file("undo.fods"), sheet_document());
    std::uint64_t doc = open(file("undo.fods"));
    type(doc, "7");
    // The carriage return (13) ends the entry of the typed 7 in its cell.
    ASSERT_TRUE(w().send(KeyRequest{doc, 13, 1280}).ok());
    // A sheet's keys are not settled by the worker: wait until the engine has taken them.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // An undo list with an entry has a "comment" field, so its appearance tells that the edit has
    // been taken. The test given to wait_for_record never holds, which makes each call a pause of
    // up to 20 ms between queries.
    while (values(doc, ".uno:Undo").find("\"comment\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        w().wait_for_record(
            doc, [](const DocState&) { return false; }, 20ms);
    Reply undo = command(doc, "edit.undo");
    // On failure the message adds the undo list as it stands then, which shows whether the edit
    // had arrived at all.
    EXPECT_TRUE(undo.ok()) << undo.error() << values(doc, ".uno:Undo");
}

TEST_F(Output, TheDelimitedLoadTestsItsFields) {
    // The cases follow one another through the fields: the second has a good separator and fails
    // on its quote, the surrogate 0xdfff, and the later ones have a quote of 0, which passes. The
    // expected errors speak of the fields and not of the file, so the path need not exist.
    for (const auto& [request, error] :
         {std::pair{OpenDelimitedRequest{"file:///x.csv", 0x110000, 0, 0, {}}, "a bad separator"},
          std::pair{OpenDelimitedRequest{"file:///x.csv", ',', 0xdfff, 0, {}}, "a bad quote"},
          std::pair{OpenDelimitedRequest{"file:///x.csv", ',', 0, 9, {}}, "a bad encoding"},
          std::pair{OpenDelimitedRequest{"file:///x.csv", ',', 0, 0, {1, 6}}, "a bad column"}})
        EXPECT_EQ(w().send(request).error(), error);
}

}  // namespace
