/*
 * Checks both directions of the settings translation with tables of inputs and expected results.
 * Refusals are compared by their full message through error_of, so a change of wording in the
 * reader or its parsers shows up here. Most reader tests use a valid A4 page setup and vary the
 * settings, and the last one leaves the settings empty and varies the page setup.
 */
#include "vorn-platform/print/linux/settings.hpp"

#include <gtest/gtest.h>
#include <QDBusVariant>

#include <cmath>
#include <limits>

#include "vorn-platform/print/linux/test_pdf.hpp"

using namespace vorn_platform::print::linux;

namespace {

// A complete, valid page setup in millimetres, so that a failure in a test using it comes from the
// settings. The sizes are written as doubles because the reader refuses integers.
QVariantMap a4_portrait() {
    return {{"Width", 210.0}, {"Height", 297.0}, {"Orientation", QString("portrait")}};
}

// Returns the first entry with that key. A missing key gives an invalid variant, which reads as
// empty text or 0, so a check against 0 alone would not notice a missing entry.
QVariant find(const OrderedDict& dict, const char* key) {
    for (auto& [k, v] : dict)
        if (k == key) return v;
    return {};
}

// Folds success into the word "ok", so one table can hold accepted and refused inputs side by
// side.
std::string error_of(const QVariantMap& settings, const QVariantMap& setup = a4_portrait()) {
    auto r = read_print_dialog_settings(settings, setup);
    return r ? std::string("ok") : r.error().message;
}

}  // namespace

// The third case is a little smaller than A4 and still matches. The fourth is 596 points wide,
// past the upper limit of about 595.78, and gets a custom name although it rounds to the same
// millimetres.
TEST(PageSetup, NamesTheStandardPaperOrACustomOne) {
    struct Case {
        double w, h;
        const char* name;
        const char* display;
        const char* orientation;
    } cases[] = {
        {595.2756, 841.8898, "iso_a4", "A4", "portrait"},
        {841.8898, 595.2756, "iso_a4", "A4", "landscape"},
        {590, 840, "iso_a4", "A4", "portrait"},
        {596, 842, "custom_210x297mm", "210 \u00d7 297 mm", "portrait"},
        {612, 792, "na_letter", "US Letter", "portrait"},
        {612, 1008, "na_legal", "US Legal", "portrait"},
        {419.53, 595.28, "iso_a5", "A5", "portrait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedDict d = page_setup_for(c.w, c.h);
        // Stops this test on a wrong size, since the loop below indexes nine entries.
        ASSERT_EQ(d.size(), 9u);
        const char* keys[] = {"Name",         "DisplayName", "Width",       "Height",     "MarginTop",
                              "MarginBottom", "MarginLeft",  "MarginRight", "Orientation"};
        // Compares by position, because the dictionary is a list whose order is part of the
        // result.
        for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(d[i].first, keys[i]);
        EXPECT_EQ(find(d, "Name").toString().toStdString(), c.name);
        EXPECT_EQ(find(d, "DisplayName").toString().toStdString(), c.display);
        EXPECT_EQ(find(d, "Orientation").toString().toStdString(), c.orientation);
        // The short side is expected as Width in the landscape case too, and it is the size passed
        // in, not the nominal size of the paper.
        EXPECT_NEAR(find(d, "Width").toDouble(), std::min(c.w, c.h) * 25.4 / 72, 1e-9);
        EXPECT_NEAR(find(d, "Height").toDouble(), std::max(c.w, c.h) * 25.4 / 72, 1e-9);
        EXPECT_EQ(find(d, "MarginLeft").toDouble(), 0.0);
    }
}

// Empty settings are a valid answer. The page setup still has to be complete, and its 210 × 297 mm
// arrive as points.
TEST(DialogSettings, DefaultsWhenTheDialogSaysNothing) {
    auto s = read_print_dialog_settings({}, a4_portrait());
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_FALSE(s->pages);
    EXPECT_EQ(s->scale, 1);
    EXPECT_NEAR(s->sheet_width, 595.2756, 1e-3);
    EXPECT_NEAR(s->sheet_height, 841.8898, 1e-3);
    EXPECT_EQ(s->n_copies, 1u);
    EXPECT_EQ(s->number_up, 1u);
    EXPECT_FALSE(s->reverse);
    EXPECT_TRUE(s->collate);
    EXPECT_TRUE(s->horizontal_first);
    EXPECT_FALSE(s->right_to_left || s->bottom_to_top || s->turn);
    EXPECT_EQ(s->page_set, PageSet::All);
}

TEST(DialogSettings, PageRanges) {
    // One text covers a closed range, a single page after a blank, an empty item that is skipped,
    // and an open end written as -1.
    QVariantMap settings{{"print-pages", QString("ranges")}, {"page-ranges", QString("0-2, 5,, 7--1")}};
    auto s = read_print_dialog_settings(settings, a4_portrait());
    ASSERT_TRUE(s) << s.error().message;
    // The open end is stored as the largest 32-bit number, not as a page count, which the reader
    // does not know.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want{{0, 2}, {5, 5}, {7, 4294967295u}};
    EXPECT_EQ(*s->pages, want);

    struct Case {
        const char* ranges;
        const char* error;
    } cases[] = {
        {"3-1", "the page range 3-1 runs backwards"},
        {"a", "the page range a is unreadable: invalid digit found in string"},
        {" , ,", "the page ranges are empty"},
        {"1-x", "the page range 1-x is unreadable: invalid digit found in string"},
        {"+4", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ranges);
        EXPECT_EQ(error_of({{"print-pages", QString("ranges")}, {"page-ranges", QString(c.ranges)}}),
                  c.error);
    }
    // Choosing ranges without sending any must not fall back to printing the whole document.
    EXPECT_EQ(error_of({{"print-pages", QString("ranges")}}), "the print dialog gave no page ranges");
    EXPECT_EQ(error_of({{"print-pages", QString("current")}}),
              "the print dialog chose the current pages; Vorn offers none");
    EXPECT_EQ(error_of({{"print-pages", QString("selection")}}),
              "the print dialog chose the selection pages; Vorn offers none");
}

TEST(DialogSettings, PageSetCountsOnlyForFileAndLprTargets) {
    // Without output-uri or lpr-commandline the page set stays All even though "even" was sent;
    // otherwise it would be applied here and again by the printer.
    auto to_printer = read_print_dialog_settings({{"page-set", QString("even")}}, a4_portrait());
    ASSERT_TRUE(to_printer);
    EXPECT_EQ(to_printer->page_set, PageSet::All);
    auto to_file = read_print_dialog_settings(
        {{"page-set", QString("even")}, {"output-uri", QString("file:///tmp/x.pdf")}}, a4_portrait());
    ASSERT_TRUE(to_file);
    EXPECT_EQ(to_file->page_set, PageSet::Even);
    auto lpr = read_print_dialog_settings({{"page-set", QString("odd")}, {"lpr-commandline", QString("lpr")}},
                                          a4_portrait());
    ASSERT_TRUE(lpr);
    EXPECT_EQ(lpr->page_set, PageSet::Odd);
    // No file or lpr target is given here, which shows that the word is checked even when its
    // value would not be used.
    EXPECT_EQ(error_of({{"page-set", QString("some")}}), "the print dialog chose the page set some");
}

TEST(DialogSettings, ValuesAndTheirErrors) {
    // Each entry sets one key, so the expected message belongs to that key alone. The values 1 and
    // 3 are integers, which are refused for not being text before their content matters.
    struct Case {
        QVariantMap settings;
        const char* error;
    } cases[] = {
        {{{"scale", QString("0")}}, "the print dialog chose a scale of 0%"},
        {{{"scale", QString("-50")}}, "the print dialog chose a scale of -50%"},
        {{{"scale", QString("inf")}}, "the print dialog chose a scale of inf%"},
        {{{"scale", QString("abc")}}, "the print setting scale is abc: invalid float literal"},
        {{{"number-up-layout", QString("lrlr")}}, "the n-up layout lrlr is unknown"},
        {{{"number-up-layout", QString("lrt")}}, "the n-up layout lrt is unknown"},
        {{{"n-copies", QString("0")}}, "the print setting n-copies is zero"},
        {{{"n-copies", QString("two")}}, "the print setting n-copies is two: invalid digit found in string"},
        {{{"number-up", QString("99999999999")}},
         "the print setting number-up is 99999999999: number too large to fit in target type"},
        {{{"reverse", QString("yes")}}, "the print setting reverse is yes"},
        {{{"collate", 1}}, "the print setting collate is no text"},
        {{{"print-pages", 3}}, "the print setting print-pages is no text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_of(c.settings), c.error);
    }

    // One answer that moves every value away from its default. It also covers blanks around
    // numbers, a plus sign and a value wrapped in a D-Bus variant.
    auto s = read_print_dialog_settings({{"scale", QString(" 50 ")},
                                         {"n-copies", QString(" +2 ")},
                                         {"number-up", QVariant::fromValue(QDBusVariant(QString("4")))},
                                         {"number-up-layout", QString("btrl")},
                                         {"reverse", QString("true")},
                                         {"collate", QString("false")}},
                                        a4_portrait());
    ASSERT_TRUE(s) << s.error().message;
    // Exact comparison works because 50 / 100 is 0.5, which binary floating point holds without
    // rounding.
    EXPECT_EQ(s->scale, 0.5);
    EXPECT_EQ(s->n_copies, 2u);
    EXPECT_EQ(s->number_up, 4u);
    // "btrl" starts with the vertical half, so columns are filled first, and both directions are
    // reversed.
    EXPECT_FALSE(s->horizontal_first);
    EXPECT_TRUE(s->right_to_left);
    EXPECT_TRUE(s->bottom_to_top);
    EXPECT_TRUE(s->reverse);
    EXPECT_FALSE(s->collate);
}

TEST(DialogSettings, ScaleReadsAlikeInACommaLocale) {
    // With a decimal comma in force, a locale-dependent strtod would stop after 87 and the
    // remaining ".5" would make the text an invalid float.
    vorn_test_pdf::CommaLocale comma;
    if (!comma.active) GTEST_SKIP() << "no locale with a decimal comma";
    auto s = read_print_dialog_settings({{"scale", QString("87.5")}}, a4_portrait());
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->scale, 0.875);
}

TEST(DialogSettings, PageSetupOrientationAndSize) {
    // The upright 210 × 297 mm must come out with its sides swapped, and the "reverse-" prefix
    // must set turn without changing the size.
    auto landscape = read_print_dialog_settings(
        {}, {{"Width", 210.0}, {"Height", 297.0}, {"Orientation", QString("reverse-landscape")}});
    ASSERT_TRUE(landscape);
    EXPECT_NEAR(landscape->sheet_width, 841.8898, 1e-3);
    EXPECT_NEAR(landscape->sheet_height, 595.2756, 1e-3);
    EXPECT_TRUE(landscape->turn);

    // Each setup is broken in one place: a missing key, a value of the wrong type or an unknown
    // orientation. The text "210" is refused although it could be converted.
    struct Case {
        QVariantMap setup;
        const char* error;
    } cases[] = {
        {{{"Height", 297.0}, {"Orientation", QString("portrait")}}, "the page setup gives no Width"},
        {{{"Width", 210.0}, {"Orientation", QString("portrait")}}, "the page setup gives no Height"},
        {{{"Width", QString("210")}, {"Height", 297.0}, {"Orientation", QString("portrait")}},
         "the page setup's Width is no number"},
        {{{"Width", 210.0}, {"Height", 297.0}}, "the page setup gives no orientation"},
        {{{"Width", 210.0}, {"Height", 297.0}, {"Orientation", 1}},
         "the page setup's orientation is no text"},
        {{{"Width", 210.0}, {"Height", 297.0}, {"Orientation", QString("sideways")}},
         "the page setup's orientation is sideways"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_of({}, c.setup), c.error);
    }
}
