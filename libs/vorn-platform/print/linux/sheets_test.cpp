/*
 * Checks the page geometry directly and the imposing of pages by writing small PDFs, imposing them
 * and reading the result back. The fixture gives a test its own directory, writes the source there
 * and passes the output through qpdf and pdftoppm before handing back the sheets' content streams.
 * Expected streams are mostly compared as exact text, so a change in the matrix arithmetic, number
 * format or drawing order shows at once. The later tests cover failures, inherited attributes, the
 * process locale and a pixel comparison of turned pages. The command line tools qpdf and pdftoppm
 * must be installed.
 */
#include "vorn-platform/print/linux/sheets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QImage>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <regex>

#include "vorn-platform/print/linux/test_pdf.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::print::linux;
using namespace vorn_platform::print::linux::sheets;
using namespace vorn_test_pdf;
using H = QPDFObjectHandle;

namespace {

// 210 × 297 mm in points: 210 / 25.4 * 72 is 595.2755… and 297 / 25.4 * 72 is 841.8897….
constexpr double kA4W = 595.2755905511812, kA4H = 841.8897637795276;

// Sets the sheet size alone and leaves the other settings at their defaults; the expected matrices
// rely on these being one page per sheet at scale 1.
PrintDialogSettings on_sheet(double w, double h) {
    PrintDialogSettings s;
    s.sheet_width = w;
    s.sheet_height = h;
    return s;
}

struct Fixture : ::testing::Test {
    fs::path dir = make_temp_dir("vorn-sheets");
    // Runs after the test body even when an ASSERT has left it early, so failed tests leave no
    // directory behind.
    ~Fixture() override { fs::remove_all(dir); }

    // The finish hook is for edits to the whole document, such as its catalog or page tree root;
    // edits to a single page go through PageSpec's edit member. An empty page list writes a
    // document without pages.
    fs::path pdf(const std::string& name, const std::vector<PageSpec>& pages,
                 std::function<void(QPDF&)> finish = {}) {
        fs::path p = dir / name;
        write_pdf(p, pages, std::move(finish));
        return p;
    }

    // Every output must be a sound PDF with the expected number of pages that renders.
    std::vector<std::string> checked(const std::vector<std::uint8_t>& bytes, std::size_t sheets) {
        // The name is fixed, so a second call in a test replaces the first output.
        // EveryTurnPrintsAsTheViewerShowsThePage depends on it to render the file just checked.
        fs::path out = write_bytes(dir / "out.pdf", bytes);
        ShellRun check = shell("qpdf --check " + out.string());
        // These checks are EXPECT and not ASSERT because the fatal macros return without a value,
        // which does not compile in a function that returns one.
        EXPECT_EQ(check.status, 0) << check.out;
        ShellRun render = shell("pdftoppm -r 10 -png " + out.string() + " " + (dir / "render").string());
        EXPECT_EQ(render.status, 0) << render.out;
        // pdftoppm can complain about a page and still exit with 0, so its text output counts as a
        // failure too.
        EXPECT_TRUE(render.out.empty()) << render.out;
        auto contents = page_contents(bytes);
        EXPECT_EQ(contents.size(), sheets);
        return contents;
    }
};

// Labels count from 1 while the form names count from 0: the page labelled "Page 1" is drawn as
// P0.
std::vector<PageSpec> letters(int n) {
    std::vector<PageSpec> pages;
    for (int i = 0; i < n; ++i) pages.push_back({.label = "Page " + std::to_string(i + 1)});
    return pages;
}

// The form names a sheet draws, in slot order ("P0 P3").
std::string drawn(const std::string& content) {
    std::string out;
    // Digits must follow the P directly, so an annotation name such as VornAnnot0 does not match.
    // The group keeps the name without its slash and operator.
    static const std::regex name("/(P\\d+) Do");
    for (std::sregex_iterator it(content.begin(), content.end(), name), end; it != end; ++it)
        out += (out.empty() ? "" : " ") + (*it)[1].str();
    return out;
}

TEST(Geometry, PageBoxesThroughTheTree) {
    QPDF pdf;
    pdf.emptyPDF();
    H parent = H::parse("<< /Type /Pages /MediaBox [0 0 612 792] >>");
    // The parent carries a Letter media box, so a page text without its own MediaBox tests the
    // lookup through the tree, and one with it tests that the page's own value wins.
    auto page_with = [&](const char* text) {
        H page = H::parse(text);
        page.replaceKey("/Parent", parent);
        return page;
    };
    auto box = page_box(page_with("<< /Type /Page >>"));
    ASSERT_TRUE(box) << box.error().message;
    EXPECT_EQ(box->x1, 612);
    EXPECT_EQ(box->y1, 792);
    EXPECT_EQ(box->user_unit, 1);
    EXPECT_EQ(box->rotate, 0);
    EXPECT_EQ(box->displayed(), std::pair(612.0, 792.0));

    // The box corners come in swapped order and must be sorted; a turn of -90 is the same as 270,
    // a quarter turn that exchanges the displayed sides.
    auto turned = page_box(page_with("<< /Type /Page /MediaBox [612 792 0 0] /Rotate -90 >>"));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->x0, 0);
    EXPECT_EQ(turned->x1, 612);
    EXPECT_EQ(turned->rotate, 270);
    EXPECT_EQ(turned->displayed(), std::pair(792.0, 612.0));

    // The crop box is cut to the media box, so its right edge goes from 700 to 612. With a unit of
    // 2 the size is (612 - 10) * 2 = 1204 by (500 - 20) * 2 = 960.
    auto cropped = page_box(page_with("<< /CropBox [10 20 700 500] /UserUnit 2 >>"));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->x0, 10);
    EXPECT_EQ(cropped->y0, 20);
    EXPECT_EQ(cropped->x1, 612);
    EXPECT_EQ(cropped->y1, 500);
    EXPECT_EQ(cropped->displayed(), std::pair(1204.0, 960.0));

    // Unit and turn share one message, which is why a bad turn also reports the default unit of 1
    // and a bad unit the default turn of 0. The last crop box starts at 700, 800, beyond the media
    // box's corner at 612, 792, so nothing is left after cutting.
    struct Case {
        const char* page;
        const char* error;
    } cases[] = {
        {"<< /Rotate 45 >>", "a page has a unit of 1 or a turn of 45"},
        {"<< /UserUnit 0 >>", "a page has a unit of 0 or a turn of 0"},
        {"<< /MediaBox [0 0 612] >>", "a page box has 3 numbers"},
        {"<< /MediaBox (box) >>", "expected Array, found string"},
        {"<< /MediaBox [0 0 (a) 1] >>", "expected Integer or Real, found string"},
        {"<< /Rotate 90.0 >>", "expected Integer, found real"},
        {"<< /CropBox [700 800 900 900] >>", "a page's crop box lies outside its media box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto r = page_box(page_with(c.page));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.error);
    }
    auto orphan = page_box(H::parse("<< /Type /Page >>"));
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error().message, "a page has no media box");
}

TEST(Geometry, PaperGridAndPlacement) {
    // The short sides are 595.28 and 841.89, the long ones 841.89 and 1190.55; the longest of both
    // give 841.89 by 1190.55, laid wide because the larger page is wide.
    auto paper = paper_for_pages({{kA4W, kA4H}, {1190.55, 841.89}});
    ASSERT_TRUE(paper);
    EXPECT_NEAR(paper->first, 1190.55, 1e-9);
    EXPECT_NEAR(paper->second, 841.89, 1e-9);
    EXPECT_FALSE(paper_for_pages({}));
    // Sides of 400 and 500 result here and in the next check. The orientation follows the page
    // with the 500 side, although its area of 50,000 is smaller than the square's 160,000.
    EXPECT_EQ(*paper_for_pages({{400, 400}, {500, 100}}), std::pair(500.0, 400.0));
    EXPECT_EQ(*paper_for_pages({{400, 400}, {100, 500}}), std::pair(400.0, 500.0));

    Grid four = choose_grid(kA4W, kA4H, 4, kA4W, kA4H);
    EXPECT_EQ(four.columns, 2u);
    EXPECT_EQ(four.rows, 2u);
    // One column with two rows would also fit an unturned A4 page at half size, so this fixes that
    // the tie goes to two columns side by side.
    Grid two = choose_grid(kA4W, kA4H, 2, kA4W, kA4H);
    EXPECT_EQ(two.columns, 2u);
    EXPECT_EQ(two.rows, 1u);

    PageBox a4{0, 0, kA4W, kA4H, 1, 0};
    // Slot 1 in the default order is the top right cell. PDF's y axis points up, so the upper row
    // starts at half the sheet height and not at 0.
    Placement half = place_in_cell(0, a4, 1, four, {}, {kA4W / 2, kA4H / 2}, kA4H, 1);
    EXPECT_NEAR(half.matrix.a, 0.5, 1e-12);
    EXPECT_NEAR(half.matrix.e, kA4W / 2, 1e-9);
    EXPECT_NEAR(half.matrix.f, kA4H / 2, 1e-9);
    // The three flags are horizontal_first, right_to_left and bottom_to_top, in this order. With
    // both directions reversed, slot 0 moves to the corner opposite the usual first cell.
    Placement corner = place_in_cell(0, a4, 0, four, {true, true, true}, {kA4W / 2, kA4H / 2}, kA4H, 1);
    EXPECT_NEAR(corner.matrix.e, kA4W / 2, 1e-9);  // bottom-right cell
    EXPECT_NEAR(corner.matrix.f, 0, 1e-9);
    Placement down = place_in_cell(0, a4, 1, four, {false, false, false}, {kA4W / 2, kA4H / 2}, kA4H, 1);
    EXPECT_NEAR(down.matrix.e, 0, 1e-9);  // vertical-first: slot 1 is below slot 0
    EXPECT_NEAR(down.matrix.f, 0, 1e-9);

    PageBox letter{0, 0, 612, 792, 1, 0};
    // Letter is lower than A4 but 612 points wide against 595.28, and turning it would not help.
    // The message counts pages from 1, hence "page 1" for index 0.
    auto too_big = place_on_sheet(0, letter, {kA4W, kA4H}, 1);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().message, "page 1 at 100% is larger than the 210 × 297 mm paper");
    // 1.1 × 100 is 110.00000000000001 in binary floating point: the message writes 110.
    EXPECT_EQ(place_on_sheet(0, letter, {kA4W, kA4H}, 1.1).error().message,
              "page 1 at 110% is larger than the 210 × 297 mm paper");
    // At 0.9 the page is 550.8 by 712.8 points and fits. It sits in the top left corner, so the
    // space left over, about 129.09 points, becomes the upward shift.
    auto fits = place_on_sheet(0, letter, {kA4W, kA4H}, 0.9);
    ASSERT_TRUE(fits);
    EXPECT_EQ(matrix_text(fits->matrix),
              fmt::format("0.9000 0.0000 0.0000 0.9000 0.0000 {:.4f}", kA4H - 792 * 0.9));
    // A wide page goes on an upright sheet by a quarter turn: the matrix sends (x, y) to (612 - y,
    // x), so the corner (792, 612) lands on (0, 792) and the sheet is filled exactly.
    PageBox wide{0, 0, 792, 612, 1, 0};
    auto turned = place_on_sheet(0, wide, {612, 792}, 1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(matrix_text(turned->matrix), "0.0000 1.0000 -1.0000 0.0000 612.0000 0.0000");
    // A negative zero keeps its sign in the text, and whole numbers get their four decimals as
    // well. Comparisons with expected streams must allow for both.
    EXPECT_EQ(matrix_text({-0.0, 0.5, 421, -1, 0, 0}), "-0.0000 0.5000 421.0000 -1.0000 0.0000 0.0000");
}

TEST_F(Fixture, OneUpLetterOnLetter) {
    auto bytes = impose_pages(pdf("one.pdf", letters(1)), on_sheet(612, 792));
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto contents = checked(*bytes, 1);
    // Page and sheet have the same size, so the matrix is the identity; it is written out
    // nevertheless.
    EXPECT_EQ(contents[0], "q 1.0000 0.0000 0.0000 1.0000 0.0000 0.0000 cm /P0 Do Q\n");

    QPDF out;
    // QPDF reads from this buffer without taking it over, so bytes has to outlive out.
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    H page = out.getAllPages()[0];
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 612 792 ]");
    // The sheet needs no Rotate entry here, as the turn setting is off.
    EXPECT_FALSE(page.hasKey("/Rotate"));
    H form = page.getKey("/Resources").getKey("/XObject").getKey("/P0");
    ASSERT_TRUE(form.isStream());
    EXPECT_EQ(form.getDict().getKey("/Subtype").getName(), "/Form");
    EXPECT_EQ(form.getDict().getKey("/BBox").unparse(), "[ 0 0 612 792 ]");
    auto data = form.getStreamData(qpdf_dl_all);
    std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // The page's own content is enclosed in q and Q, so that annotation lines appended after it
    // start from the form's initial graphics state.
    EXPECT_TRUE(text.starts_with("q\n0 0 1 rg")) << text;
    EXPECT_TRUE(text.ends_with("Tj ET\nQ\n")) << text;
    EXPECT_TRUE(form.getDict().getKey("/Resources").getKey("/Font").hasKey("/F1"));
}

TEST_F(Fixture, TwoUpAndFourUp) {
    // The lambda is called on the spot to change one setting within the argument list.
    auto two = impose_pages(pdf("two.pdf", letters(2)), [] {
        auto s = on_sheet(612, 792);
        s.number_up = 2;
        return s;
    }());
    ASSERT_TRUE(two) << two.error().message;
    auto contents = checked(*two, 1);
    // A cell is 306 by 792, so the scale is min(306 / 612, 792 / 792) = 0.5. The page becomes 396
    // high and is centred: (792 - 396) / 2 = 198.
    EXPECT_EQ(contents[0],
              "q 0.5000 0.0000 0.0000 0.5000 0.0000 198.0000 cm /P0 Do Q\n"
              "q 0.5000 0.0000 0.0000 0.5000 306.0000 198.0000 cm /P1 Do Q\n");

    auto s = on_sheet(kA4W, kA4H);
    s.number_up = 4;
    auto four = impose_pages(pdf("five.pdf", letters(5)), s);
    ASSERT_TRUE(four) << four.error().message;
    // Five pages at four per sheet need two sheets; the last one draws a single form and leaves
    // its other cells empty.
    contents = checked(*four, 2);
    EXPECT_EQ(drawn(contents[0]), "P0 P1 P2 P3");
    EXPECT_EQ(drawn(contents[1]), "P4");
}

// The scale setting acts in two ways: one page per sheet stays at the top left corner, while
// several per sheet shrink about the middle of their cells.
TEST_F(Fixture, ScaleShrinksOneUpAtTheCornerAndNUpInTheCell) {
    fs::path two = pdf("two.pdf", letters(2));
    auto s = on_sheet(612, 792);
    s.scale = 0.5;
    auto one_up = impose_pages(two, s);
    ASSERT_TRUE(one_up) << one_up.error().message;
    auto contents = checked(*one_up, 2);
    // The upward shift is 792 - 396 = 396. The form is P1 on the second sheet because names follow
    // the page's index in the document, not its slot on the sheet.
    EXPECT_EQ(contents[1], "q 0.5000 0.0000 0.0000 0.5000 0.0000 396.0000 cm /P1 Do Q\n");
    s.number_up = 2;
    auto two_up = impose_pages(two, s);
    ASSERT_TRUE(two_up) << two_up.error().message;
    contents = checked(*two_up, 1);
    // The cell's 0.5 times the setting's 0.5 gives 0.25, a page of 153 by 198. Centring adds (306
    // - 153) / 2 = 76.5 and (792 - 198) / 2 = 297; the second cell starts at 306, hence 382.5.
    EXPECT_EQ(contents[0],
              "q 0.2500 0.0000 0.0000 0.2500 76.5000 297.0000 cm /P0 Do Q\n"
              "q 0.2500 0.0000 0.0000 0.2500 382.5000 297.0000 cm /P1 Do Q\n");
}

TEST_F(Fixture, ChoiceSetReverseAndCopies) {
    fs::path six = pdf("six.pdf", letters(6));
    struct Case {
        const char* name;
        // Ranges are zero-based and include both ends. A page in two ranges prints twice, {4, 99}
        // is cut to pages 4 and 5 of this six-page document, and {9, 12} adds nothing.
        std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pages;
        // Odd and even count from 1, so Even starts with P1, the second page.
        PageSet set;
        bool reverse;
        std::uint32_t copies;
        // Collated copies repeat the whole sequence, uncollated ones repeat a sheet before the
        // next begins. Reversing keeps that grouping and turns round the sheet order.
        bool collate;
        std::vector<std::string> want;
    } cases[] = {
        {"all", std::nullopt, PageSet::All, false, 1, true, {"P0", "P1", "P2", "P3", "P4", "P5"}},
        {"ranges overlap and run past the end",
         {{{0, 1}, {1, 1}, {4, 99}, {9, 12}}},
         PageSet::All,
         false,
         1,
         true,
         {"P0", "P1", "P1", "P4", "P5"}},
        {"even", std::nullopt, PageSet::Even, false, 1, true, {"P1", "P3", "P5"}},
        {"odd", std::nullopt, PageSet::Odd, false, 1, true, {"P0", "P2", "P4"}},
        {"reverse collated", {{{0, 2}}}, PageSet::All, true, 2, true, {"P2", "P1", "P0", "P2", "P1", "P0"}},
        {"reverse uncollated",
         {{{0, 2}}},
         PageSet::All,
         true,
         2,
         false,
         {"P2", "P2", "P1", "P1", "P0", "P0"}},
        {"reverse of one sheet", {{{3, 3}}}, PageSet::All, true, 1, true, {"P3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = on_sheet(612, 792);
        s.pages = c.pages;
        s.page_set = c.set;
        s.reverse = c.reverse;
        s.n_copies = c.copies;
        s.collate = c.collate;
        auto bytes = impose_pages(six, s);
        ASSERT_TRUE(bytes) << bytes.error().message;
        // Copies are real pages of the output, so the expected page count includes them.
        auto contents = checked(*bytes, c.want.size());
        std::vector<std::string> got;
        for (auto& content : contents) got.push_back(drawn(content));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(Fixture, FailuresOfTheChoice) {
    fs::path one = pdf("one.pdf", letters(1));
    auto s = on_sheet(612, 792);
    s.pages = {{{3, 5}}};
    EXPECT_EQ(impose_pages(one, s).error().message, "none of the chosen pages are in the document");
    // The bad range is cleared first, since otherwise it would fail before the page set is looked
    // at. The document's one sheet is number 1 and therefore odd.
    s.pages.reset();
    s.page_set = PageSet::Even;
    EXPECT_EQ(impose_pages(one, s).error().message, "the chosen page set leaves no sheet to print");
    auto a4 = on_sheet(kA4W, kA4H);
    EXPECT_EQ(impose_pages(one, a4).error().message, "page 1 at 100% is larger than the 210 × 297 mm paper");
}

TEST_F(Fixture, MixedSizesAndRotatedPages) {
    std::vector<PageSpec> pages{
        {.media = {0, 0, kA4W, kA4H}, .label = "A4"},
        {.media = {0, 0, 1190.55, 841.89}, .label = "A3 wide"},
        {.media = {0, 0, 612, 792}, .rotate = 90, .label = "Turned"},
        {.media = {100, 100, 400, 300}, .rotate = 180, .label = "Small"},
        {.media = {0, 0, 612, 792}, .rotate = 270, .label = "Left"},
    };
    fs::path mixed = pdf("mixed.pdf", pages);
    // Rounding up gives the sheet counts: five pages make 5 sheets at one per sheet, (5 + 1) / 2 =
    // 3 at two, and 8 / 4 = 2 at four.
    for (std::uint32_t up : {1u, 2u, 4u}) {
        SCOPED_TRACE(up);
        auto s = on_sheet(1190.55, 841.89);
        s.number_up = up;
        auto bytes = impose_pages(mixed, s);
        ASSERT_TRUE(bytes) << bytes.error().message;
        checked(*bytes, (5 + up - 1) / up);
    }
    // Turned one-up: the 792 x 612 displayed page on portrait Letter goes a quarter turn back.
    auto s = on_sheet(612, 792);
    s.pages = {{{2, 2}}};
    auto bytes = impose_pages(mixed, s);
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto contents = checked(*bytes, 1);
    // The page's own turn sends (x, y) to (y, 612 - x) and the turn onto the upright sheet sends
    // (X, Y) to (612 - Y, X). Together they give back (x, y), hence the identity.
    EXPECT_EQ(contents[0], "q 1.0000 0.0000 0.0000 1.0000 0.0000 0.0000 cm /P2 Do Q\n");
}

TEST_F(Fixture, ReversePortraitTurnsEverySheet) {
    auto s = on_sheet(612, 792);
    s.turn = true;
    auto bytes = impose_pages(pdf("two.pdf", letters(2)), s);
    ASSERT_TRUE(bytes);
    checked(*bytes, 2);
    QPDF out;
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The half turn is an attribute of the sheet, added on top of the drawing, so the matrices
    // need not know of it.
    for (auto page : out.getAllPages()) EXPECT_EQ(page.getKey("/Rotate").getIntValue(), 180);
}

TEST_F(Fixture, CatalogKeepsItsOtherEntries) {
    fs::path p = pdf("catalog.pdf", letters(2), [](QPDF& pdf) {
        H root = pdf.getRoot();
        root.replaceKey("/Names", pdf.makeIndirectObject(H::parse("<< /Kept (yes) >>")));
        root.replaceKey("/Metadata", pdf.newStream("<x:xmpmeta/>"));
        root.replaceKey("/Outlines", pdf.makeIndirectObject(H::parse("<< /Type /Outlines /Count 0 >>")));
        root.replaceKey("/OpenAction", H::parse("[ 0 /Fit ]"));
        root.replaceKey("/PageLabels", H::parse("<< /Nums [ 0 << /S /r >> ] >>"));
        root.replaceKey("/AcroForm", H::parse("<< /Fields [] >>"));
    });
    auto bytes = impose_pages(p, on_sheet(612, 792));
    ASSERT_TRUE(bytes) << bytes.error().message;
    checked(*bytes, 2);
    QPDF out;
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    H root = out.getRoot();
    EXPECT_EQ(root.getKey("/Names").getKey("/Kept").getUTF8Value(), "yes");
    EXPECT_TRUE(root.getKey("/Metadata").isStream());
    // These entries describe or point into the old page list, for example OpenAction by page
    // number, and that list is replaced by the sheets. Names and Metadata must survive.
    for (const char* gone : {"/Outlines", "/OpenAction", "/PageLabels", "/AcroForm"})
        EXPECT_FALSE(root.hasKey(gone));
    // The old pages and their content streams are gone from the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()).find("(Page 1) Tj"),
              std::string::npos);
}

TEST_F(Fixture, BrokenEmptyAndTooDeepDocuments) {
    fs::path broken = dir / "broken.pdf";
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before it is read.
    std::ofstream(broken) << "%PDF-1.4\nthis is no pdf at all\n";
    auto b = impose_pages(broken, on_sheet(612, 792));
    ASSERT_FALSE(b);
    // The wording for damaged input is not fixed here, just that there is some.
    EXPECT_FALSE(b.error().message.empty());
    EXPECT_FALSE(page_sizes(broken));

    auto missing = impose_pages(dir / "missing.pdf", on_sheet(612, 792));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);

    fs::path empty = pdf("empty.pdf", {});
    EXPECT_EQ(impose_pages(empty, on_sheet(612, 792)).error().message, "the document has no pages");
    // Having no pages is an error for imposing but not for measuring, which returns an empty list.
    auto no_sizes = page_sizes(empty);
    ASSERT_TRUE(no_sizes);
    EXPECT_TRUE(no_sizes->empty());

    // 70 nested page tree nodes, the media box only at the top.
    fs::path deep = dir / "deep.pdf";
    {
        QPDF pdf;
        pdf.emptyPDF();
        H top = pdf.getRoot().getKey("/Pages");
        top.replaceKey("/MediaBox", H::parse("[0 0 612 792]"));
        H node = top;
        // The chain above the page has the top node and 70 more, well past the limit of 64
        // dictionaries, so the lookup ends before it reaches the media box.
        for (int i = 0; i < 70; ++i) {
            H child = pdf.makeIndirectObject(H::parse("<< /Type /Pages /Count 1 >>"));
            child.replaceKey("/Parent", node);
            node.replaceKey("/Kids", H::newArray({child}));
            node.replaceKey("/Count", H::newInteger(1));
            // Handles refer to the shared object, so moving node down leaves the links already set
            // in place.
            node = child;
        }
        H page = pdf.makeIndirectObject(H::parse("<< /Type /Page >>"));
        page.replaceKey("/Parent", node);
        node.replaceKey("/Kids", H::newArray({page}));
        // Writer and document go out of scope with this block, which closes the file before it is
        // imposed.
        QPDFWriter w(pdf, deep.c_str());
        w.write();
    }
    auto too_deep = impose_pages(deep, on_sheet(612, 792));
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().message, "the page tree is deeper than 64");
    EXPECT_EQ(page_sizes(deep).error().message, "the page tree is deeper than 64");
}

TEST_F(Fixture, FormsTakeInheritedResourcesGroupsAndEmptyPages) {
    std::vector<PageSpec> pages{{.label = "Inherited"}, {}};
    // Without its own Resources the page depends on the page tree's; the form has to carry the
    // inherited ones, because a form is not part of that tree. The transparency group moves to the
    // form as well.
    pages[0].edit = [](QPDF&, H& page) {
        page.removeKey("/Resources");
        page.replaceKey("/Group", H::parse("<< /S /Transparency /CS /DeviceRGB >>"));
    };
    fs::path p = pdf("inherit.pdf", pages, [](QPDF& pdf) {
        H tree = pdf.getRoot().getKey("/Pages");
        // Courier marks the font as the one from the tree root.
        H font = pdf.makeIndirectObject(H::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"));
        tree.replaceKey("/Resources", H::newDictionary({{"/Font", H::newDictionary({{"/F1", font}})}}));
    });
    auto bytes = impose_pages(p, on_sheet(612, 792));
    ASSERT_TRUE(bytes) << bytes.error().message;
    checked(*bytes, 2);
    QPDF out;
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto all = out.getAllPages();
    H first = all[0].getKey("/Resources").getKey("/XObject").getKey("/P0");
    EXPECT_EQ(
        first.getDict().getKey("/Resources").getKey("/Font").getKey("/F1").getKey("/BaseFont").getName(),
        "/Courier");
    EXPECT_EQ(first.getDict().getKey("/Group").getKey("/S").getName(), "/Transparency");
    // A page without content streams: "q", "Q", and too short to gain from compression.
    H empty = all[1].getKey("/Resources").getKey("/XObject").getKey("/P1");
    // With no filter set, the raw data read next is the content itself.
    EXPECT_FALSE(empty.getDict().hasKey("/Filter"));
    auto raw = empty.getRawStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), "q\nQ\n");
    EXPECT_FALSE(empty.getDict().hasKey("/Group"));
}

TEST_F(Fixture, RealNumbersReadAlikeInACommaLocale) {
    // Written before the switch: the fixture writer formats numbers with the C library too.
    std::vector<PageSpec> pages{{.media = {0, 0, 595.5, 842.25}, .label = "Comma"}};
    pages[0].edit = [](QPDF& pdf, H& page) {
        // Flag value 4 marks the annotation as printable. The fractions matter: the rectangle is
        // 10.5 wide and the appearance 0.5, so the scale is 21, whereas numbers cut at the point
        // would give an appearance of no width.
        H a = H::parse("<< /Type /Annot /Subtype /Square /F 4 /Rect [100 200 110.5 210.5] >>");
        a.replaceKey("/AP", H::newDictionary({{"/N", appearance(pdf, {0, 0, 0.5, 0.5}, "1 0 0")}}));
        page.replaceKey("/Annots", H::newArray({pdf.makeIndirectObject(a)}));
    };
    fs::path p = pdf("comma.pdf", pages);
    CommaLocale comma;
    // The switch needs a suitable locale on the machine; without one the test would pass without
    // testing anything, so it is skipped.
    if (!comma.active) GTEST_SKIP() << "no locale with a decimal comma";
    auto sizes = page_sizes(p.string());
    ASSERT_TRUE(sizes) << sizes.error().message;
    // Exact comparison works because 595.5 and 842.25 have exact binary forms.
    EXPECT_EQ(*sizes, (std::vector<std::pair<double, double>>{{595.5, 842.25}}));
    auto bytes = impose_pages(p, on_sheet(595.5, 842.25));
    ASSERT_TRUE(bytes) << bytes.error().message;
    QPDF out;
    out.processMemoryFile("out", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    H page = out.getAllPages()[0];
    H form = page.getKey("/Resources").getKey("/XObject").getKey("/P0");
    EXPECT_EQ(form.getDict().getKey("/BBox").unparse(), "[ 0 0 595.5 842.25 ]");
    auto data = form.getStreamData(qpdf_dl_all);
    std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // The annotation's line follows the page's own content within the form and moves the
    // appearance to the rectangle's corner at 100, 200.
    EXPECT_TRUE(text.ends_with("q 21.0000 0.0000 0.0000 21.0000 100.0000 200.0000 cm /VornAnnot0 Do Q\n"))
        << text;
}

TEST_F(Fixture, EveryTurnPrintsAsTheViewerShowsThePage) {
    // Offset media and crop boxes and an off-centre drawing, so that a wrong turn or shift shows.
    std::vector<PageSpec> pages;
    for (int turn : {0, 90, 180, 270}) {
        PageSpec spec{.media = {100, 50, 712, 842}, .rotate = turn, .label = "Turn"};
        // The visible part is 650 - 110 = 540 by 800 - 60 = 740, set in from the media box, so
        // mixing up the two boxes changes the picture.
        spec.edit = [](QPDF&, H& page) { page.replaceKey("/CropBox", H::parse("[110 60 650 800]")); };
        pages.push_back(spec);
    }
    fs::path p = pdf("turns.pdf", pages);
    // At 24 dots per inch 540 points become 180 pixels. The singlefile option leaves out the page
    // number suffix, so the image is found under stem plus ".png".
    auto render = [&](const fs::path& file, int page, const std::string& stem) {
        ShellRun r = shell(fmt::format("pdftoppm -cropbox -r 24 -png -singlefile -f {} -l {} {} {}", page,
                                       page, file.string(), (dir / stem).string()));
        EXPECT_EQ(r.status, 0) << r.out;
        return QImage(QString::fromStdString((dir / (stem + ".png")).string()));
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k * 90);
        bool quarter = k % 2 == 1;
        // The sheet takes the displayed size of the cropped page, with the sides exchanged for 90
        // and 270, so that both images have the same pixel size.
        auto s = on_sheet(quarter ? 740 : 540, quarter ? 540 : 740);
        s.pages = {{{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k)}}};
        auto bytes = impose_pages(p, s);
        ASSERT_TRUE(bytes) << bytes.error().message;
        checked(*bytes, 1);
        // The left image is the source page as pdftoppm turns it, counted from 1; the right one is
        // the imposed sheet that checked has just written.
        QImage want = render(p, k + 1, "want"), got = render(dir / "out.pdf", 1, "got");
        ASSERT_FALSE(want.isNull());
        // Both images are read with the same coordinates below, so a size mismatch must end the
        // test here.
        ASSERT_EQ(got.size(), want.size());
        int differ = 0, dark = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                QColor a = want.pixelColor(x, y), b = got.pixelColor(x, y);
                if (a.red() + a.green() + a.blue() < 600) ++dark;  // ink, not paper
                // Small differences are let through, since smoothed edges can fall slightly
                // differently; a pixel counts when its three channels together differ by more than
                // 96 out of 765.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) >
                    96)
                    ++differ;
            }
        EXPECT_GT(dark, 500);  // the box and the label are there to compare
        // The limit is a twentieth of the ink, not of the whole image, since white paper would
        // hide a misplaced drawing: with 1000 dark pixels fewer than 50 may differ.
        EXPECT_LT(differ, dark / 20);
    }
}

}  // namespace
