#pragma once
// Helpers of the core services' tests: a private data folder, environment overrides and files.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/child.hpp"
#include "support/files.hpp"

namespace vorn_platform::testing {

using vorn_test_support::make_temp_dir;
using vorn_test_support::read_file;
using vorn_test_support::run_in_child;

// Sets or unsets variables for a scope and puts the old values back.
class EnvScope {
  public:
    EnvScope() = default;
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;
    ~EnvScope() {
        for (auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    EnvScope& set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = ::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
        return *this;
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh folder used as XDG_DATA_HOME for the scope, removed afterwards.
class DataHome {
  public:
    DataHome() : root_(make_temp_dir()) { env_.set("XDG_DATA_HOME", root_.string()); }
    ~DataHome() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path suite() const { return root_ / "VornOffice"; }
    std::filesystem::path app() const { return suite() / "vorn-doc"; }

  private:
    std::filesystem::path root_;
    EnvScope env_;
};

// Writes the file, making its folders first.
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    vorn_test_support::write_file(p, text);
}

}  // namespace vorn_platform::testing
