/*
 * Finds the languages of the installed spelling dictionaries by file name alone and hands them to
 * the engine through the environment. allow_dictionary_languages runs the chain: folders from
 * DICPATH and the system, codes from the names of their .dic files, one joined string, then
 * setenv. It must run before the engine reads the variable.
 */
#include "vorn-lok/worker/languages.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

namespace {

constexpr std::string_view kLanguagesTarget = "vorn_lok::worker::languages";
constexpr const char* kAllowlist = "LOK_ALLOWLIST_LANGUAGES";

// "en" of "en_US", "de" of "de_DE_frami", "ast" of "ast"; nothing for names that are no language code
// ("hyph_en_US", "README").
std::string language_of(std::string_view stem) {
    const std::string_view code = stem.substr(0, stem.find_first_of("_-"));
    if (code.size() < 2 || code.size() > 3) return {};
    // The parameter is unsigned char because islower is undefined for most negative values, which
    // a plain char of a non-ASCII name can have.
    if (!std::ranges::all_of(code, [](unsigned char c) { return std::islower(c) != 0; })) return {};
    return std::string(code);
}

}  // namespace

std::vector<fs::path> dictionary_folders(const char* dicpath) {
    std::vector<fs::path> folders;
    for (std::string_view rest = dicpath ? dicpath : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        // Empty entries are skipped: "/a::/b:" gives /a and /b.
        if (std::string_view entry = rest.substr(0, colon); !entry.empty()) folders.emplace_back(entry);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    folders.emplace_back("/usr/share/hunspell");
    folders.emplace_back("/usr/share/myspell");
    return folders;
}

std::string dictionary_languages(const std::vector<fs::path>& folders) {
    std::set<std::string> languages;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // A folder that cannot be opened sets ec, so the loop body does not run; an error midway
        // ends only this folder and keeps the codes found so far. The error_code overloads report
        // such failures here instead of throwing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".dic") continue;
            if (std::string code = language_of(file.stem().string()); !code.empty()) languages.insert(code);
        }
    }
    std::string joined;
    for (const std::string& code : languages) joined += (joined.empty() ? "" : " ") + code;
    return joined;
}

void allow_dictionary_languages() {
    // A variable set to the empty string counts as not set.
    if (const char* set = std::getenv(kAllowlist); set && *set) {
        log::info(kLanguagesTarget, "lok-worker: languages allowed by the environment: {}", set);
        return;
    }
    const std::string languages = dictionary_languages(dictionary_folders(std::getenv("DICPATH")));
    if (languages.empty()) {
        log::info(kLanguagesTarget, "lok-worker: no spelling dictionaries installed; spelling is off");
        return;
    }
    ::setenv(kAllowlist, languages.c_str(), 1);
    log::info(kLanguagesTarget, "lok-worker: languages allowed: {}", languages);
}

}  // namespace vorn_lok::worker
