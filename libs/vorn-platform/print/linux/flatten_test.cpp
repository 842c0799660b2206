/*
 * Builds one-page PDFs with chosen annotations, sends them through impose_pages and reads the
 * result back. Most tests look at the text of the page's form, where each drawn annotation leaves
 * one line with its matrix and resource name; one renders the sheet and checks pixels instead. The
 * fixture supplies both ends: with_annots writes the input and drawn extracts the lines from the
 * output. The failure cases check that a malformed printable annotation stops the print with its
 * exact message. The rendering test needs the qpdf and pdftoppm programs.
 */
#include <gtest/gtest.h>
#include <QImage>

#include <regex>

#include "vorn-platform/print/linux/sheets.hpp"
#include "vorn-platform/print/linux/test_pdf.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::print::linux;
using namespace vorn_platform::print::linux::sheets;
using namespace vorn_test_pdf;
using H = QPDFObjectHandle;

namespace {

PrintDialogSettings letter_sheet() {
    PrintDialogSettings s;
    s.sheet_width = 612;
    s.sheet_height = 792;
    return s;
}

// Each test gets a fixture and directory of its own, and the destructor removes the directory even
// when an ASSERT leaves the test early.
struct Annotations : ::testing::Test {
    fs::path dir = make_temp_dir("vorn-flatten");
    ~Annotations() override { fs::remove_all(dir); }

    // A one-page Letter PDF whose page carries the annotations built by make.
    fs::path with_annots(std::function<std::vector<H>(QPDF&)> make, std::optional<int> rotate = {},
                         std::function<void(QPDF&, H&)> more = {}) {
        // The name is fixed, so a second call within one test replaces the first file.
        fs::path p = dir / "annots.pdf";
        PageSpec spec{.rotate = rotate, .label = "Form"};
        // Captures by reference, which holds because write_pdf runs before this function returns.
        spec.edit = [&](QPDF& pdf, H& page) {
            H annots = H::newArray();
            for (auto a : make(pdf)) annots.appendItem(pdf.makeIndirectObject(a));
            page.replaceKey("/Annots", annots);
            // Runs after /Annots is in place, so it can add to the page or change what was set.
            if (more) more(pdf, page);
        };
        write_pdf(p, {spec});
        return p;
    }

    // The annotation lines of the page form P0.
    std::vector<std::string> drawn(const std::vector<std::uint8_t>& bytes) {
        QPDF out;
        // QPDF reads from the caller's buffer without copying it, so bytes has to outlive out.
        out.processMemoryFile("out", reinterpret_cast<const char*>(bytes.data()), bytes.size());
        H page0 = out.getAllPages()[0];
        H form = page0.getKey("/Resources").getKey("/XObject").getKey("/P0");
        // Decoded in full, because the regular expression needs the plain operators.
        auto data = form.getStreamData(qpdf_dl_all);
        std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        std::vector<std::string> lines;
        static const std::regex line("q [^\\n]* cm /VornAnnot\\d+ Do Q");
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            lines.push_back(it->str());
        // Drawn after the page's own content, outside its q/Q pair.
        if (!lines.empty()) {
            EXPECT_NE(text.find("Q\n" + lines[0]), std::string::npos) << text;
        }
        return lines;
    }
};

// Negative flags leave out /F and a null normal leaves out /AP, so both absences can be tested.
// The default rectangle is 20 by 20, twice the side of the 10 by 10 looks used here.
H square(QPDF& pdf, int flags, H normal, const char* rect = "[100 200 120 220]") {
    H a = H::parse(std::string("<< /Type /Annot /Subtype /Square /Rect ") + rect + " >>");
    if (flags >= 0) a.replaceKey("/F", H::newInteger(flags));
    if (!normal.isNull()) a.replaceKey("/AP", H::newDictionary({{"/N", normal}}));
    return a;
}

TEST_F(Annotations, PrintableOnesAreDrawnWhereTheyLie) {
    H red;
    auto p = with_annots([&](QPDF& pdf) {
        red = appearance(pdf, {0, 0, 10, 10}, "1 0 0");
        H states = H::newDictionary({{"/Off", appearance(pdf, {0, 0, 10, 10}, "0 0 0")},
                                     {"/Yes", appearance(pdf, {0, 0, 10, 10}, "0 1 0")}});
        H check = H::parse("<< /Type /Annot /Subtype /Widget /F 4 /Rect [300 300 320 320] /AS /Yes >>");
        check.replaceKey("/AP", H::newDictionary({{"/N", states}}));
        // Handles share their object, so without the copy the next line would change check as
        // well.
        H unknown_state = check.shallowCopy();
        unknown_state.replaceKey("/AS", H::newName("/Maybe"));
        return std::vector<H>{
            square(pdf, 4, red),
            square(pdf, 6, red),   // hidden
            square(pdf, -1, red),  // no flags
            square(pdf, 32, red),  // not printable
            H::parse("<< /Type /Annot /Subtype /Link /F 4 /Rect [0 0 1 1] >>"),
            check,
            unknown_state,
            square(pdf, 4, appearance(pdf, {0, 0, 0, 10}, "1 0 0")),  // no width
            square(pdf, 4, red, "[400 500 410 510]"),                 // the same stream again
        };
    });
    auto bytes = impose_pages(p, letter_sheet());
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto lines = drawn(*bytes);
    // Nine annotations go in and three come out: the first square, the widget in state /Yes and
    // the last square.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "q 2.0000 0.0000 0.0000 2.0000 100.0000 200.0000 cm /VornAnnot0 Do Q");
    EXPECT_EQ(lines[1], "q 2.0000 0.0000 0.0000 2.0000 300.0000 300.0000 cm /VornAnnot1 Do Q");
    // This rectangle is 10 by 10 like the look itself, so the scale is 1 where the first square
    // has 2.
    EXPECT_EQ(lines[2], "q 1.0000 0.0000 0.0000 1.0000 400.0000 500.0000 cm /VornAnnot2 Do Q");

    QPDF out;
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    H page0 = out.getAllPages()[0];
    H xobjects = page0.getKey("/Resources")
                     .getKey("/XObject")
                     .getKey("/P0")
                     .getDict()
                     .getKey("/Resources")
                     .getKey("/XObject");
    // Both names lead to one object; the stream was not copied for its second use.
    EXPECT_EQ(xobjects.getKey("/VornAnnot0").getObjGen(), xobjects.getKey("/VornAnnot2").getObjGen());
    EXPECT_EQ(xobjects.getKey("/VornAnnot0").getDict().getKey("/Subtype").getName(), "/Form");
    auto yes = xobjects.getKey("/VornAnnot1").getStreamData(qpdf_dl_all);
    // The look begins with its colour, so the green of /Yes tells it from the black of /Off.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(yes->getBuffer()), 5), "0 1 0");
}

TEST_F(Annotations, TheyShowInTheRenderedSheet) {
    auto p = with_annots([](QPDF& pdf) {
        return std::vector<H>{square(pdf, 4, appearance(pdf, {0, 0, 10, 10}, "1 0 0"))};
    });
    auto s = letter_sheet();
    // The cells are 306 by 792, and Letter fits at min(306 / 612, 792 / 792) = 0.5. The page is
    // then 306 by 396 and is centred, which leaves (792 - 396) / 2 = 198 points below it.
    s.number_up = 2;  // drawn at half size inside the left cell
    auto bytes = impose_pages(p, s);
    ASSERT_TRUE(bytes) << bytes.error().message;
    fs::path out = write_bytes(dir / "out.pdf", *bytes);
    ASSERT_EQ(shell("qpdf --check " + out.string()).status, 0);
    // At 72 dots per inch a pixel is a point. Image rows count down from the top, so the height
    // 303 is found at row 792 - 303 = 489.
    ShellRun render =
        shell("pdftoppm -r 72 -png -singlefile " + out.string() + " " + (dir / "sheet").string());
    ASSERT_EQ(render.status, 0) << render.out;
    QImage image((dir / "sheet.png").c_str());
    ASSERT_FALSE(image.isNull());
    // The square at 100..120 x 200..220 lands at 50..60 x (198 + 100..110) on the sheet.
    QColor inside = image.pixelColor(55, 792 - (198 + 105));
    // The bounds leave room for small colour differences in the renderer.
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    QColor outside = image.pixelColor(80, 792 - (198 + 105));
    // White paper is high in red as well, so green is the channel that tells it from the square.
    EXPECT_GT(outside.green(), 200);
}

TEST_F(Annotations, NamesSkipThoseThePageAlreadyUses) {
    auto p = with_annots(
        [](QPDF& pdf) {
            H look = appearance(pdf, {0, 0, 10, 10}, "1 0 0");
            return std::vector<H>{square(pdf, 4, look), square(pdf, 4, look)};
        },
        {},
        [](QPDF& pdf, H& page) {
            // Takes the first name the drawing code would try, so numbering has to begin at 1.
            page.getKey("/Resources")
                .replaceKey("/XObject",
                            H::newDictionary({{"/VornAnnot0", appearance(pdf, {0, 0, 1, 1}, "0 0 0")}}));
        });
    auto bytes = impose_pages(p, letter_sheet());
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto lines = drawn(*bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("/VornAnnot1 Do Q"));
    EXPECT_TRUE(lines[1].ends_with("/VornAnnot2 Do Q"));
}

TEST_F(Annotations, NoRotateStaysUprightOnATurnedPage) {
    auto p = with_annots(
        [](QPDF& pdf) {
            // The flags 20 are 16 + 4: keep upright, and print.
            return std::vector<H>{square(pdf, 20, appearance(pdf, {0, 0, 10, 10}, "1 0 0"))};
        },
        90);
    auto s = letter_sheet();
    // The page turned by 90 shows as 792 by 612, so the sheet is given the same shape.
    s.sheet_width = 792;
    s.sheet_height = 612;
    auto bytes = impose_pages(p, s);
    ASSERT_TRUE(bytes) << bytes.error().message;
    // These lines are in the page's own space, before the page is turned for the sheet, so the
    // matrix holds only the annotation's scale and counter-turn.
    auto lines = drawn(*bytes);
    ASSERT_EQ(lines.size(), 1u);
    // [2 0 0 2 100 200] then the turn about (100, 220): [0 1 -1 0 320 120].
    EXPECT_EQ(lines[0], "q 0.0000 2.0000 -2.0000 0.0000 120.0000 220.0000 cm /VornAnnot0 Do Q");
}

TEST_F(Annotations, FailuresEndThePrint) {
    struct Case {
        const char* name;
        // Receives the document being written, since a stream has to be made in the PDF that will
        // hold it.
        std::function<H(QPDF&)> make;
        const char* error;
    } cases[] = {
        {"text without appearance",
         [](QPDF&) { return H::parse("<< /Subtype /Text /F 4 /Rect [0 0 1 1] >>"); },
         "a printable Text annotation has no appearance"},
        {"states without AS",
         [](QPDF& pdf) {
             // /N is a dictionary of states here, and without /AS none can be picked. The expected
             // text puts the context first and the cause after the colon.
             H a = H::parse("<< /Subtype /Widget /F 4 /Rect [0 0 1 1] >>");
             a.replaceKey(
                 "/AP", H::newDictionary(
                            {{"/N", H::newDictionary({{"/Yes", appearance(pdf, {0, 0, 1, 1}, "0 0 0")}})}}));
             return a;
         },
         "an annotation with states names none: the dictionary has no /AS"},
        {"rect of three",
         [](QPDF& pdf) {
             return square(pdf, 4, appearance(pdf, {0, 0, 1, 1}, "0 0 0"), "[0 0 1]");
         },
         "an annotation's box is not four numbers"},
        {"matrix of five",
         [](QPDF& pdf) {
             H look = appearance(pdf, {0, 0, 1, 1}, "0 0 0");
             // The box and the rectangle are read before the matrix, so they have to be valid for
             // this case to reach its own error.
             look.getDict().replaceKey("/Matrix", H::parse("[1 0 0 1 0]"));
             return square(pdf, 4, look);
         },
         "an appearance matrix is not six numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = with_annots([&](QPDF& pdf) { return std::vector<H>{c.make(pdf)}; });
        auto r = impose_pages(p, letter_sheet());
        // Nothing is printed in part: one bad annotation turns the whole result into an error.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.error);
    }
}

}  // namespace
