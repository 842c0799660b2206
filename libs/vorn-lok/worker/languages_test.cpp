/*
 * Checks how the dictionary folders are listed and how the file names in them turn into language
 * codes, with empty files in temporary folders, since only the names count.
 */
#include "vorn-lok/worker/languages.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using vorn_lok::worker::dictionary_folders;
using vorn_lok::worker::dictionary_languages;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;

// What the engine is told it may check: one code per language, whatever the dictionary's region or variant.
TEST(DictionaryLanguages, NameEachLanguageOfTheSpellingDictionariesOnce) {
    TempDir hunspell("languages"), myspell("languages");
    // en comes from two files and appears once; sr shows the hyphen as a separator. hyph is too
    // long, README too long and not in lower case, x too short, and en_US.aff and notes.txt have
    // another extension.
    for (const char* name : {"en_US.dic", "en_US.aff", "en_GB.dic", "de_DE_frami.dic", "ast.dic",
                             "sr-Latn.dic", "hyph_en_US.dic", "README.dic", "x.dic", "notes.txt"})
        write_file(hunspell / name, "");
    write_file(myspell / "fr_FR.dic", "");
    // A directory named like a language has no .dic extension, so hu must not appear.
    fs::create_directory(hunspell / "hu_HU");
    EXPECT_EQ(dictionary_languages({hunspell.path(), myspell.path()}), "ast de en fr sr");
}

TEST(DictionaryLanguages, AMissingFolderAddsNothing) {
    TempDir folder("languages");
    write_file(folder / "nl_NL.dic", "");
    // The missing folder stands first, so this also shows that the scan goes on to the next one.
    EXPECT_EQ(dictionary_languages({folder / "absent", folder.path()}), "nl");
    EXPECT_EQ(dictionary_languages({folder / "absent"}), "");
}

TEST(DictionaryFolders, DicpathEntriesComeBeforeTheSystemFolders) {
    struct Case {
        const char* dicpath;
        std::vector<fs::path> folders;
    };
    const fs::path hunspell = "/usr/share/hunspell", myspell = "/usr/share/myspell";
    for (const Case& c : {
             Case{nullptr, {hunspell, myspell}},
             Case{"", {hunspell, myspell}},
             Case{"/opt/dicts", {"/opt/dicts", hunspell, myspell}},
             Case{"/a::/b:", {"/a", "/b", hunspell, myspell}},
         })
        EXPECT_EQ(dictionary_folders(c.dicpath), c.folders) << (c.dicpath ? c.dicpath : "(unset)");
}

}  // namespace
