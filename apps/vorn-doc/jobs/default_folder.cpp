/*
 * Picks the folder a file panel starts in: the parent of the tab's own path when it has one, else
 * the documents folder that user-dirs.dirs names. Environment and file access stay in
 * user_documents_folder, while documents_folder_of works on text alone and can be called with any
 * sample text.
 */
#include "vorn-doc/jobs/default_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn_doc::jobs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";

fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

std::optional<fs::path> user_documents_folder() {
    const fs::path home = env_path("HOME");
    fs::path config = env_path("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask.
    if (config.empty() || config.is_relative()) {
        if (home.empty()) return std::nullopt;
        config = home / ".config";
    }
    std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return documents_folder_of(text.str(), home);
}

}  // namespace

std::optional<fs::path> documents_folder_of(std::string_view user_dirs, const fs::path& home) {
    std::optional<fs::path> found;
    std::istringstream lines{std::string(user_dirs)};
    for (std::string line; std::getline(lines, line);) {
        // The key must start the line, so a commented-out or indented entry is skipped.
        if (!line.starts_with(kKey)) continue;
        std::string_view value = std::string_view(line).substr(kKey.size());
        // The file writes every value in double quotes.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME/")) {
            if (home.empty()) continue;
            // Drops the slash too: "$HOME/Docs" leaves "Docs". With "/Docs", operator/ would take
            // an absolute path and discard home. A later valid line replaces this one.
            found = home / value.substr(6);
        } else if (value.starts_with('/')) {
            found = fs::path(value);
        }
    }
    return found;
}

std::optional<fs::path> default_folder(const vorn_office::DocumentTab& tab) {
    if (const auto& path = tab.session.path(); path && path->has_parent_path()) return path->parent_path();
    return user_documents_folder();
}

}  // namespace vorn_doc::jobs
