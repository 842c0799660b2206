#pragma once
// Tests' private folders and whole-file reads and writes.
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn_test_support {

// A fresh folder "<stem>-XXXXXX" in the temp folder; the caller removes it.
std::filesystem::path make_temp_dir(std::string_view stem = "vorn-test");

// A fresh folder removed with the scope.
class TempDir {
  public:
    explicit TempDir(std::string_view stem = "vorn-test") : path_(make_temp_dir(stem)) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);

// Replaces the file's bytes; its folder must exist.
void write_file(const std::filesystem::path& p, std::string_view bytes);

}  // namespace vorn_test_support
