/*
 * Checks the report from its parts upward: the tail of a file, the log found through the data
 * folder, the collected names, and the masking rules as a table. The tests that need files work in
 * a temporary folder, which they remove at the end, and those that depend on the environment point
 * XDG_DATA_HOME at that folder. The user's full name comes from the real account, so the test
 * reads it first and does not expect a fixed value.
 */
#include "vorn-platform/diagnostics.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/user.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::diagnostics;
using vorn::AppKind;

namespace {

// Creates the parent folders as well; binary mode keeps the bytes as given, so sizes and offsets
// can be compared exactly.
void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The expected start of each Doc report, and the whole report when there is no input.
constexpr std::string_view kHeader = "VornDoc 0.1.8 diagnostics\nsystem: linux x86_64\n";

}  // namespace

TEST(DiagnosticsTail, WholeOrFromALineStart) {
    fs::path dir = vorn_platform::testing::make_temp_dir();
    // Numbered lines of 16 bytes each ("line 0000000001\n").
    std::string log;
    // The loop stops at exactly 10 MiB, which is 655360 lines, well over the limit of the tail.
    for (int i = 0; log.size() < 10u * 1024 * 1024; ++i) log += fmt::format("line {:010}\n", i);
    write_file(dir / "big.log", log);
    auto tail = read_tail(dir / "big.log", kLogTailLimit);
    ASSERT_TRUE(tail);
    // 4 MiB is a multiple of 16: the tail begins exactly at a line start and keeps that line.
    EXPECT_EQ(*tail, log.substr(log.size() - kLogTailLimit));
    // A limit that cuts a line drops the cut part.
    auto cut = read_tail(dir / "big.log", kLogTailLimit - 5);
    ASSERT_TRUE(cut);
    // The start lies 5 bytes inside a line, so its remaining 11 bytes are dropped and the text
    // begins 16 bytes after the full tail's start.
    EXPECT_EQ(*cut, log.substr(log.size() - kLogTailLimit + 16));

    write_file(dir / "small.log", "first\nsecond \xff\n");
    // The limit exceeds the size, so the whole file is returned; the invalid byte becomes the
    // three bytes of U+FFFD.
    EXPECT_EQ(read_tail(dir / "small.log", 100).value(), "first\nsecond \xEF\xBF\xBD\n");
    // A tail inside one long line holds nothing.
    write_file(dir / "one.log", std::string(50, 'x'));
    // The start is at 40 and byte 39 is an x, so the tail is mid-line, and no line feed follows to
    // resume from.
    EXPECT_EQ(read_tail(dir / "one.log", 10).value(), "");
    EXPECT_EQ(read_tail(dir / "gone.log", 10).error().kind, vorn::ErrorKind::NotFound);
    fs::remove_all(dir);
}

TEST(DiagnosticsReport, LogOfTheAppFolder) {
    fs::path dir = vorn_platform::testing::make_temp_dir();
    vorn_platform::testing::EnvScope env;
    env.set("XDG_DATA_HOME", dir.string());
    // No log: the two header lines alone.
    auto none = diagnostics_log(AppKind::Doc);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(diagnostics_report(AppKind::Doc, *none, std::nullopt).value(), kHeader);

    const fs::path log = dir / "VornOffice/vorn-doc/vorn.log";
    write_file(log, "[t INFO vorn_ui::run] opened /home/mira/a.odt for mira\n");
    auto input = diagnostics_log(AppKind::Doc);
    ASSERT_TRUE(input);
    ASSERT_EQ(input->size(), 1u);
    EXPECT_EQ((*input)[0].first, log);
    // The file is far below 4 MiB, so the limit is its own size.
    EXPECT_EQ((*input)[0].second, fs::file_size(log));
    EXPECT_EQ(diagnostics_report(AppKind::Doc, *input, std::nullopt).value(),
              std::string(kHeader) +
                  "\n===== vorn.log =====\n[t INFO vorn_ui::run] opened /home/mira/a.odt for mira\n");
    // The path is unquoted and runs to the end of the line, which takes the later "mira" with it;
    // hence no "<user>" appears.
    EXPECT_EQ(diagnostics_report(AppKind::Doc, *input, std::vector<std::string>{"mira"}).value(),
              std::string(kHeader) + "\n===== vorn.log =====\n[t INFO vorn_ui::run] opened <path>\n");
    // The input is independent of the app argument, which changes the name in the header.
    EXPECT_TRUE(diagnostics_report(AppKind::Table, *input, std::nullopt)
                    ->starts_with("VornTable 0.1.8 diagnostics\n"));

    // A size that cannot be read: the app folder's parent is a file.
    fs::remove_all(dir / "VornOffice");
    write_file(dir / "VornOffice", "");
    auto broken = diagnostics_log(AppKind::Doc);
    ASSERT_FALSE(broken);
    // stat fails with ENOTDIR rather than ENOENT, so this is an error and not an empty input, and
    // the message leads with the log's path.
    EXPECT_EQ(broken.error().message, log.string() + ": Not a directory (os error 20)");
    fs::remove_all(dir);
}

TEST(DiagnosticsNames, FromAccountSettingsAndEnvironment) {
    fs::path dir = vorn_platform::testing::make_temp_dir();
    vorn_platform::testing::EnvScope env;
    env.set("XDG_DATA_HOME", dir.string()).set("USER", "mira").set("USERNAME", std::nullopt);
    auto full = vorn_platform::user::full_user_name();
    ASSERT_TRUE(full);
    write_file(dir / "VornOffice/settings.json", R"({"version": 1, "author": "  Mira Holt "})");
    // The order is account, author, then environment. The author arrives without its outer spaces
    // although diagnostics_names does no trimming, and the unset USERNAME adds no entry.
    EXPECT_EQ(diagnostics_names().value(), (std::vector<std::string>{*full, "Mira Holt", "mira"}));
    env.set("USERNAME", "mholt");
    EXPECT_EQ(diagnostics_names().value().back(), "mholt");
    // A shared settings file that cannot be read fails the names, so nothing is sent half-masked.
    write_file(dir / "VornOffice/settings.json", R"({"author": 5})");
    auto bad = diagnostics_names();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "settings: author cannot be 5");
    fs::remove_all(dir);
}

TEST(DiagnosticsMask, PathsAndNames) {
    // Each row holds the text, the names and the expected result; rows without names test paths
    // alone. In "in (/usr/lib) and [/x]" the bracket lets a path begin but does not end it, so one
    // mask covers the rest.
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::string masked;
    } cases[] = {
        {"open /home/al ice/My Docs/x.odt failed\n", {}, "open <path>\n"},
        {"path='/tmp/a b.txt' rest\n", {}, "path='<path>' rest\n"},
        {"see https://example.org/x?y=1 now\nnext\n", {}, "see <path>\nnext\n"},
        {"url=git+ssh://host/r\n", {}, "url=<path>\n"},
        {"a/b in word, x://y\n", {}, "a/b in word, <path>\n"},
        {"drive: C:\\Users\\bob\\f.doc\n", {}, "drive: <path>\n"},
        {"~/notes.md here\n~ alone\n", {}, "<path>\n~ alone\n"},
        {"lone / slash and end /\n", {}, "lone / slash and end /\n"},
        {"say \"/a\\\"b c\" after\n", {}, "say \"<path>\" after\n"},
        {"say \"/tmp/x y\nnext /z\n", {}, "say \"<path>\nnext <path>\n"},
        {"in (/usr/lib) and [/x]\n", {}, "in (<path>\n"},
        {"no line feed /x", {}, "no line feed <path>"},
        // Longer names first, so a full name becomes one mask; every exact, case-sensitive occurrence.
        {"Alice Liddell wrote; Alice read; a falsehood al.\n",
         {"Alice", " Alice Liddell ", " ", "al"},
         "<user> wrote; <user> read; a f<user>sehood <user>.\n"},
        {"Jos\xc3\xa9's file, Jos\xc3\xa9ly, jos\xc3\xa9\n",
         {"Jos\xc3\xa9"},
         "<user>'s file, <user>ly, jos\xc3\xa9\n"},
        {"anna and Ann\n", {"ann"}, "<user>a and Ann\n"},
        {"run by john_doe_2\n", {"john_doe"}, "run by <user>_2\n"},
        // A name never reaches into a mask placed before.
        {"see /x\npath and user here\n", {"path", "user"}, "see <path>\n<user> and <user> here\n"},
        {"root:root\n", {"root"}, "<user>:<user>\n"},
    };
    for (const auto& c : cases) {
        // Shows the row's text with a failure, since the rows share one expectation.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mask_report(c.text, c.names), c.masked);
    }
}
