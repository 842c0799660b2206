// The mail merge's CSV data file read from real files, and the record numbers kept inside the records.
#include "vorn-doc/merge/source.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace vorn_doc::merge {
namespace {

using Records = std::vector<std::vector<std::string>>;

class MergeData : public ::testing::Test {
  protected:
    // Goes through a real file, so opening and reading are covered along with the parsing. Calls
    // with the same name overwrite the file, which lets a table of cases run in one test.
    vorn::Result<MergeSource> read(std::string_view bytes, const std::string& name = "people.csv") {
        vorn_test_support::write_file(dir_ / name, bytes);
        return merge_csv_source(dir_ / name);
    }
    // GoogleTest builds a new fixture object for each test, so no test sees another's files.
    vorn_test_support::TempDir dir_{"vorn-merge-source"};
};

TEST_F(MergeData, ReadsNamesRecordsAndTheFileName) {
    // The header cell " City " carries a space on both sides to show the trimming. The comparison
    // below covers names, records and display name at once.
    auto source = read("Name, City \nAnn,Oslo\nBob,Rome\n");
    ASSERT_TRUE(source.has_value()) << source.error().message;
    EXPECT_EQ(*source, (MergeSource{{"Name", "City"}, {{"Ann", "Oslo"}, {"Bob", "Rome"}}, "people.csv"}));
}

TEST_F(MergeData, ReadsTheFilesSpreadsheetsAndEditorsWrite) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::vector<std::string> names;
        Records records;
    };
    // Names are expected trimmed and values untouched. The row ",," has to come out as one record
    // of three empty values, unlike the empty lines in the case above it, which vanish.
    const Case cases[] = {
        {"crlf rows with a byte-order mark",
         "\xEF\xBB\xBFName,City\r\nAnn,Oslo\r\n",
         {"Name", "City"},
         {{"Ann", "Oslo"}}},
        {"quoted commas, quotes and line breaks",
         "Name,Note\n\"Smith, Ann\",\"says \"\"hi\"\"\nand bye\"\n",
         {"Name", "Note"},
         {{"Smith, Ann", "says \"hi\"\nand bye"}}},
        {"values keep their spaces", "Name\n  Ann  \n", {"Name"}, {{"  Ann  "}}},
        {"unicode spaces trimmed from names",
         "\u3000Name\u00a0,\tCity\n1,2\n",
         {"Name", "City"},
         {{"1", "2"}}},
        {"no final line break", "A,B\n1,2", {"A", "B"}, {{"1", "2"}}},
        {"blank lines skipped", "A,B\n\n1,2\n\n", {"A", "B"}, {{"1", "2"}}},
        {"empty values", "A,B,C\n,,\n", {"A", "B", "C"}, {{"", "", ""}}},
    };
    for (const Case& c : cases) {
        auto source = read(c.bytes);
        // Ends the test on a failed read, since the lines below look into the source.
        ASSERT_TRUE(source.has_value()) << c.name << ": " << source.error().message;
        EXPECT_EQ(source->names, c.names) << c.name;
        EXPECT_EQ(source->records, c.records) << c.name;
    }
}

TEST_F(MergeData, ReadsTwelveColumnsAndMore) {
    std::string header, row;
    std::vector<std::string> names, values;
    // Names and values grow in step from F1 to F13. As text F10 sorts before F2, so a reader that
    // ordered columns by name would fail the comparison.
    for (int i = 1; i <= 13; ++i) {
        names.push_back(fmt::format("F{}", i));
        values.push_back(fmt::format("v{}", i));
        // The comma goes before each name but the first: a trailing one would add a column without
        // a name, which the reader refuses.
        header += (i > 1 ? "," : "") + names.back();
        row += (i > 1 ? "," : "") + values.back();
    }
    auto source = read(header + "\n" + row + "\n");
    ASSERT_TRUE(source.has_value()) << source.error().message;
    EXPECT_EQ(source->names, names);
    // One record that holds all thirteen values, not thirteen records.
    EXPECT_EQ(source->records, Records{values});
}

TEST_F(MergeData, RefusesABadFileWithASentence) {
    struct Case {
        std::string_view bytes;
        std::string message;
    };
    const Case cases[] = {
        {"Name,,City\n1,2,3\n", "column 2 has no name"},
        {"Name,  \n1,2\n", "column 2 has no name"},
        {"A,«B»\n1,2\n", "column «B» holds « or »"},
        {"A,x»\n1,2\n", "column x» holds « or »"},
        {"A,B,A\n1,2,3\n", "two columns are named A"},
        {"A, A\n1,2\n", "two columns are named A"},
        // The checks run in order over all columns: an empty name wins over an earlier repeat.
        {"A,A,\n1,2,3\n", "column 3 has no name"},
        {"Name,City\n", "the file has no rows"},
        {"Name,City\n\n\n", "the file has no rows"},
        {"", "the file has no header row"},
        {"Name,City\nAnn\n", "record 1 has 1 fields, the header has 2"},
        {"Name,City\nAnn,Oslo\nBob,Rome,x\n", "record 2 has 3 fields, the header has 2"},
        {"Name\n\"Ann\n", "line 2: a quoted field is never closed"},
        {"Name\n\"Ann\"x\n", "line 2: text follows a closing quote"},
        {"Name\nA\xff\n", "the file is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        auto source = read(c.bytes);
        // An unexpected success ends the test here, because there would be no error to read below.
        ASSERT_FALSE(source.has_value()) << c.message;
        EXPECT_EQ(source.error().kind, vorn::ErrorKind::InvalidData) << c.message;
        // Compared in full, as the sentence is shown to the user.
        EXPECT_EQ(source.error().message, c.message);
    }
}

TEST_F(MergeData, AFileThatCannotBeOpenedSaysWhy) {
    // Nothing was written under this name, so opening the stream fails.
    auto missing = merge_csv_source(dir_ / "gone.csv");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    // The expected text is built from the same errno, so the test does not depend on the system's
    // wording.
    EXPECT_EQ(missing.error().message, vorn::Error::from_errno(ENOENT).message);

    // A folder is caught by its own check before a stream is opened, and so gives EISDIR.
    auto folder = merge_csv_source(dir_.path());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().message, vorn::Error::from_errno(EISDIR).message);
}

TEST(MergeRecordNumbers, StayInsideTheRecordsBeforeTheyIndex) {
    const MergeSource three{{"A"}, {{"1"}, {"2"}, {"3"}}, "x.csv"};
    struct Typed {
        double value;
        std::uint64_t number;
    };
    // 2.5 rounds away from zero to 3 and 2.4 down to 2. 0.4 rounds to 0 and is lifted to 1, as are
    // the negative values, while 9 and infinity stop at the last record, 3.
    for (const Typed& t : {Typed{2.5, 3}, Typed{2.4, 2}, Typed{-1, 1}, Typed{0, 1}, Typed{0.4, 1},
                           Typed{9, 3}, Typed{std::numeric_limits<double>::infinity(), 3},
                           Typed{-std::numeric_limits<double>::infinity(), 1}, Typed{std::nan(""), 1}})
        EXPECT_EQ(record_number(three, t.value), t.number) << t.value;

    struct Indexed {
        std::uint64_t number;
        std::size_t index;
    };
    // Number 0 shows that the clamp comes before the subtraction: taking 1 from an unsigned 0
    // first would wrap to the largest value and end at the last record. The largest number itself
    // has to give index 2.
    for (const Indexed& i : {Indexed{0, 0}, Indexed{1, 0}, Indexed{3, 2}, Indexed{4, 2},
                             Indexed{std::numeric_limits<std::uint64_t>::max(), 2}})
        EXPECT_EQ(record_index(three, i.number), i.index) << i.number;
}

}  // namespace
}  // namespace vorn_doc::merge
