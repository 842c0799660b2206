/*
 * Checks the marking on two levels: the text function with settings held in strings, and the file
 * function on temporary profile folders. The expected item is spelled out in full, so a change to
 * its exact form fails here. Between them the tests cover adding, updating and refusing a mark, a
 * repeated start, and a folder that cannot be made.
 */
#include "vorn-lok/worker/setup_mark.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using vorn_lok::worker::mark_profile_set_up;
using vorn_lok::worker::marked_settings;
using vorn_test_support::read_file;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;

constexpr std::string_view kMark =
    R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse">)"
    "<value>7.4</value></prop></item>\n";

// The engine's own settings stay as they are; only the mark is added, inside the items.
TEST(SetupMark, IsAddedBeforeTheClosingTagOfSettingsThatLackIt) {
    const std::string xcu =
        "<?xml version=\"1.0\"?>\n<oor:items xmlns:oor=\"x\">\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop "
        "oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
        "</oor:items>\n";
    auto marked = marked_settings(xcu, "7.4");
    ASSERT_TRUE(marked);
    // Cutting at the closing tag and joining around the mark proves that every byte before and
    // after it is kept.
    const std::size_t close = xcu.rfind("</oor:items>");
    EXPECT_EQ(*marked, xcu.substr(0, close) + std::string(kMark) + xcu.substr(close));
}

TEST(SetupMark, KeepsOneMarkWithThisVersionAndLeavesSettingsThatCannotHoldIt) {
    const std::string named = std::string("<oor:items>") + std::string(kMark) + "</oor:items>";
    EXPECT_EQ(marked_settings(named, "7.4"), named);
    // An engine upgraded under the profile: its older mark takes the new version.
    std::string older = named;
    // The version occurs once in this text, so only the mark's value turns into 7.3.
    older.replace(older.find("7.4"), 3, "7.3");
    EXPECT_EQ(marked_settings(older, "7.4"), named);
    // Without a closing tag there is no place for the item, and the result is empty instead of a
    // guess.
    EXPECT_EQ(marked_settings("<oor:items><item oor:path=\"/x\">", "7.4"), std::nullopt);
}

TEST(SetupMark, AFreshProfileGetsASettingsFileWithTheMarkAlone) {
    TempDir profile("setup-mark");
    ASSERT_TRUE(mark_profile_set_up(profile.path(), "7.4"));
    const std::string written = read_file(profile / "user" / "registrymodifications.xcu");
    EXPECT_TRUE(written.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "));
    EXPECT_NE(written.find(kMark), std::string::npos);
    EXPECT_TRUE(written.ends_with("</oor:items>\n"));
    // A second start finds its mark and writes nothing; no temporary file is left beside it.
    ASSERT_TRUE(mark_profile_set_up(profile.path(), "7.4"));
    // Equal content alone would also hold after a rewrite; the count below shows that only the
    // settings file remains in the folder.
    EXPECT_EQ(read_file(profile / "user" / "registrymodifications.xcu"), written);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(profile / "user")) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(SetupMark, AProfileWhoseUserFolderCannotBeMadeFails) {
    TempDir profile("setup-mark");
    // A plain file already holds the folder's name, so creating the directory fails and the error
    // reaches the caller before any settings are read.
    write_file(profile / "user", "a file where the folder belongs");
    EXPECT_FALSE(mark_profile_set_up(profile.path(), "7.4"));
}

}  // namespace
