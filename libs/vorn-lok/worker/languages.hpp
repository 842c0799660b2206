#pragma once
// The languages the engine checks spelling in. Under LibreOfficeKit the engine offers no language support at
// all unless LOK_ALLOWLIST_LANGUAGES names the languages ("No language allowlisted, turning off the language
// support."): misspelt words are then never marked and a right click offers no corrections. The worker
// therefore allows the languages of the installed dictionaries before the engine starts.
#include <filesystem>
#include <string>
#include <vector>

namespace vorn_lok::worker {

// The folders the engine reads system spelling dictionaries from: DICPATH's entries (`dicpath`, colon
// separated, may be null) first, then the distribution's hunspell and myspell folders.
std::vector<std::filesystem::path> dictionary_folders(const char* dicpath);

// The language codes of the spelling dictionaries (`xx_YY*.dic`) in `folders`, sorted, each once, separated
// by spaces ("de en" for en_US.dic and de_DE_frami.dic). A folder that cannot be read adds nothing.
std::string dictionary_languages(const std::vector<std::filesystem::path>& folders);

// Sets LOK_ALLOWLIST_LANGUAGES to the installed dictionaries' languages before the engine reads it; a value
// already in the environment (not empty) is the user's choice and stays.
void allow_dictionary_languages();

}  // namespace vorn_lok::worker
