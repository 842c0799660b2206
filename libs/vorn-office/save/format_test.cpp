/*
 * Checks the choice of a save format from a file name, and the texts built around it, against one
 * fixed list of formats. One table sends each path through both lookups, which have to agree: a
 * path that saves gives the same format from both, and one that does not gives an error text from
 * the one and nothing from the other.
 */
#include "vorn-office/save/format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace vorn_office::save;

const std::array<std::string, 6> kSaveFormats{"docx", "odt", "doc", "rtf", "fodt", "txt"};

struct FormatCase {
    std::string path;
    std::string expected;  // the matching format, or the error text
    bool saves;
};

TEST(SaveFormat, TheLowerCasedExtensionPicksTheFormatOrNamesWhatCannotSave) {
    // A dot in a folder's name does not count, so "dir.docx/README" has no extension, and broken
    // UTF-8 is reported as an empty one. "x.ÄBC" shows that lower-casing reaches beyond ASCII.
    const FormatCase cases[] = {
        {"/home/u/Report.docx", "docx", true},
        {"/home/u/REPORT.DOCX", "docx", true},
        {"/home/u/a.b/notes.Odt", "odt", true},
        {"/home/u/archive.tar.fodt", "fodt", true},
        {"/home/u/notes.md", "cannot save .md", false},
        {"/home/u/README", "cannot save .", false},
        {"/home/u/.docx", "cannot save .", false},
        {"/home/u/dir.docx/README", "cannot save .", false},
        {"/home/u/trailing.", "cannot save .", false},
        {"/home/u/bad.\xff\xfe", "cannot save .", false},
        {"/home/u/ÜBER.RTF", "rtf", true},
        {"/home/u/x.ÄBC", "cannot save .äbc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto checked = check_save_format(kSaveFormats, c.path);
        auto found = find_save_format(kSaveFormats, c.path);
        // ASSERT ends the test here, before a result without a value could be read below.
        ASSERT_EQ(checked.has_value(), c.saves);
        ASSERT_EQ(found.has_value(), c.saves);
        if (c.saves) {
            EXPECT_EQ(*checked, c.expected);
            EXPECT_EQ(*found, c.expected);
        } else {
            EXPECT_EQ(checked.error().message, c.expected);
        }
    }
}

TEST(SaveFormat, TheFormatErrorNamesEachFormatAfterADot) {
    const std::array<std::string, 2> named{"docx", "odt"};
    EXPECT_EQ("." + named_formats_text(named), ".docx, .odt");
    // A single name gets no separator.
    EXPECT_EQ(named_formats_text(std::span<const std::string>(named).first(1)), "docx");
}

TEST(SaveFormat, TheSuggestedNameKeepsTheDisplayNameUpToItsLastDot) {
    const std::pair<std::string, std::string> cases[] = {
        {"Report.odt", "Report.docx"},
        {"Untitled 2", "Untitled 2.docx"},
        {"my.report.v2.doc", "my.report.v2.docx"},
        {"", ".docx"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(suggested_save_name(name, "docx"), expected) << name;
}

}  // namespace
