#include "vorn-office/save/target.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vorn_office::save::canonical_target;

class CanonicalTarget : public ::testing::Test {
  protected:
    void SetUp() override {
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
    auto target = canonical_target(root_ / "real" / "a.docx" / "new.docx");
    ASSERT_FALSE(target.has_value());
    EXPECT_NE(target.error().kind, vorn::ErrorKind::NotFound);
}

}  // namespace
