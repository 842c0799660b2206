/*
 * Checks on real folders under the temp directory where a save would write and where the save
 * panel opens. The canonical_target tests share a fixture that builds a small tree with a linked
 * folder for each test. The panel test builds its own home folder and points HOME and
 * XDG_CONFIG_HOME at it. Its steps build on each other, since each one adds or moves a folder that
 * the next expectation depends on, so they cannot be reordered.
 */
#include "vorn-office/save/target.hpp"

#include "vorn-office/save/save_as.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using vorn_office::save::canonical_target;

// The tree holds real/a.docx and link, a symbolic link to real, so one file can be reached by two
// paths.
class CanonicalTarget : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temp folder may itself be reached through a link. Resolving it here keeps the
        // expected paths comparable with the canonical results. The process id and test name keep
        // runs from sharing a folder.
        root_ = fs::canonical(fs::temp_directory_path()) /
                ("canonical-target-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "real");
        std::ofstream(root_ / "real" / "a.docx") << "x";
        fs::create_directory_symlink(root_ / "real", root_ / "link");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(CanonicalTarget, ResolvesLinksForFilesThatExistAndThoseThatWillBeWritten) {
    // The first two files exist and resolve whole. The last two do not, so only the parent is
    // resolved and the name joined to it: real/../link becomes real, giving real/new.odt.
    const std::pair<fs::path, fs::path> cases[] = {
        {root_ / "link" / "a.docx", root_ / "real" / "a.docx"},
        {root_ / "link" / "." / "a.docx", root_ / "real" / "a.docx"},
        {root_ / "link" / "new.odt", root_ / "real" / "new.odt"},
        {root_ / "real" / ".." / "link" / "new.odt", root_ / "real" / "new.odt"},
    };
    for (const auto& [path, expected] : cases) {
        auto target = canonical_target(path);
        ASSERT_TRUE(target.has_value()) << path << ": " << target.error().message;
        EXPECT_EQ(*target, expected) << path;
    }
}

TEST_F(CanonicalTarget, FailsWithoutAFileNameOrAFolderThatExists) {
    // Since "missing" does not exist, the path does not resolve and its last part is "..". That is
    // rejected before the parent is looked up, which would otherwise give a not-found error
    // instead.
    auto no_name = canonical_target(root_ / "real" / "missing" / "..");
    ASSERT_FALSE(no_name.has_value());
    EXPECT_EQ(no_name.error().message, "no file name");

    auto no_folder = canonical_target(root_ / "missing" / "new.docx");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error().kind, vorn::ErrorKind::NotFound);

    // A bare name has an empty folder, which does not resolve even when the working folder has no such file.
    auto bare = canonical_target("surely-not-here-new.docx");
    ASSERT_FALSE(bare.has_value());
    EXPECT_EQ(bare.error().kind, vorn::ErrorKind::NotFound);
}

TEST_F(CanonicalTarget, AFileInPlaceOfAFolderIsNotMistakenForAMissingFile) {
    // Here a.docx is a file used as a folder, so the lookup fails with "not a directory".
    // canonical_target tries the parent only after a not-found error, so this one comes back as it
    // is.
    auto target = canonical_target(root_ / "real" / "a.docx" / "new.docx");
    ASSERT_FALSE(target.has_value());
    EXPECT_NE(target.error().kind, vorn::ErrorKind::NotFound);
}

TEST(SavePanelFolder, OpensInTheFilesFolderElseTheDocumentsFolderThatIsThereElseTheHomeFolder) {
    const fs::path root = fs::temp_directory_path() / ("save-panel-home-" + std::to_string(::getpid()));
    const fs::path home = root / "home";
    fs::create_directories(home / "config");
    // Copied into a string because the pointer from getenv may not survive the setenv calls below.
    const std::string kept_home = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    vorn_office::DocumentTab untitled;
    // A new user: the desktop names no documents folder and there is no ~/Documents.
    EXPECT_EQ(vorn_office::save::save_panel_folder(untitled), home);
    fs::create_directories(home / "Documents");
    EXPECT_EQ(vorn_office::save::save_panel_folder(untitled), home / "Documents");
    std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    // The configured folder, Papers, does not exist yet, so the home folder is used even though
    // ~/Documents is there.
    EXPECT_EQ(vorn_office::save::save_panel_folder(untitled), home);
    fs::create_directories(home / "Papers");
    EXPECT_EQ(vorn_office::save::save_panel_folder(untitled), home / "Papers");

    // A tab's own folder comes first while it is there.
    fs::create_directories(root / "project");
    std::ofstream(root / "project" / "k.docx") << "k";
    vorn_office::DocumentTab filed;
    // The session is opened while the file exists; the rename below then leaves it with a path
    // whose folder is gone.
    filed.session = vorn_files::session::FileSession::open(root / "project" / "k.docx").value();
    EXPECT_EQ(vorn_office::save::save_panel_folder(filed), root / "project");
    fs::rename(root / "project", root / "moved");
    EXPECT_EQ(vorn_office::save::save_panel_folder(filed), home / "Papers");

    // Without even a home folder there is nowhere to open.
    ::setenv("HOME", (root / "nobody").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "nobody" / "config").c_str(), 1);
    EXPECT_EQ(vorn_office::save::save_panel_folder(untitled), std::nullopt);
    ::setenv("HOME", kept_home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
}

}  // namespace
