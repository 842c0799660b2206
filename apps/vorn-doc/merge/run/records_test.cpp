// The merge run's names: the output files and the markers of the field fill.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.hpp"
#include "vorn-doc/merge/run/fields.hpp"
#include "vorn-doc/merge/run/records.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc::merge::run;

// A leading dot starts no extension, so ".hidden" stays whole, while "a.b.docx" loses ".docx" and
// keeps its inner dot.
TEST(MergeNames, TheStemDropsOnlyTheLastExtension) {
    struct Case {
        const char* title;
        const char* stem;
    } cases[] = {{"report.odt", "report"},
                 {"notes", "notes"},
                 {".hidden", ".hidden"},
                 {"a.b.docx", "a.b"},
                 {"Untitled 1", "Untitled 1"}};
    for (const auto& c : cases) EXPECT_EQ(merge_name_stem(c.title), c.stem) << c.title;
}

TEST(MergeNames, OutputsAreNumberedFromOneAndTheFirstExistingIsFound) {
    vorn_test_support::TempDir dir("vorn-doc-merge-names");
    auto paths = merge_output_paths(dir.path(), "letter", 3, "pdf");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], dir.path() / "letter 1.pdf");
    EXPECT_EQ(paths[2], dir.path() / "letter 3.pdf");
    EXPECT_EQ(first_existing(paths), std::nullopt);
    // The later path is written first, so getting paths[1] back shows that the search follows the
    // list's order and not the order in which the files appeared.
    vorn_test_support::write_file(paths[2], "x");
    vorn_test_support::write_file(paths[1], "x");
    EXPECT_EQ(first_existing(paths), paths[1]);
}

TEST(MergeMarkers, NoMarkerIsTheStartOfAnother) {
    // "1" is the start of "10", so the closing bytes after the digits are what keep these two
    // markers apart.
    const std::string one = merge_marker(0xabc, 1);
    const std::string ten = merge_marker(0xabc, 10);
    EXPECT_FALSE(ten.starts_with(one));
    // The literal is split because a hex escape would take the "abc" after it as further digits.
    EXPECT_EQ(one,
              "\xEE\x80\x80"
              "abc-1\xEE\x80\x81");
}
