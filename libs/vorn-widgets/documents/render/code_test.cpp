/*
 * Checks the record lookups by fence name and by path, then the comment rules of two records
 * through the kit's tokenizer. record_name describes a record by its comment marker and first
 * keyword, with "-" when it has no keywords, so changing either in code.cpp changes the strings
 * expected here.
 */
#include "vorn-widgets/documents/render/code.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn_widgets::documents::render {
namespace {

// The record's first keyword names it in failures; none for no highlighting.
std::string record_name(const CodeLanguage* language) {
    if (!language) return "none";
    return std::string(language->line_comment) + " " +
           (language->keywords.empty() ? std::string("-") : std::string(language->keywords.front()));
}

// Unknown names are compared by address, so fence_language has to return the generic object itself
// and not a copy. "c" is among them, although the path "a.c" gives c_like.
TEST(CodeLanguages, FenceNamesSelectTheirRecordThroughAliasesAndExtensions) {
    const std::string rs = record_name(fence_language("rs"));
    const std::string c_like = record_name(language_for_path("a.c"));
    EXPECT_EQ(rs, "// as");
    EXPECT_EQ(c_like, "// break");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RUST", rs},           {"rust", rs},          {"Python", "# and"},   {"typescript", "// as"},
        {"console", "# case"},  {"yaml", "# -"},       {"ini", "; -"},        {"sql", "-- SELECT"},
        {"haskell", "-- case"}, {"scheme", "; defun"}, {"erlang", "% after"}, {"latex", "% -"},
        {"toml", "# -"},        {"text", "none"},      {"md", "none"},        {"plaintext", "none"},
    };
    for (const auto& [name, record] : cases) EXPECT_EQ(record_name(fence_language(name)), record) << name;
    // A language the table does not know is coloured with the generic language.
    for (const char* unknown : {"json", "go", "c", "Mermaid", "docs/build.py", "cobol"})
        EXPECT_EQ(fence_language(unknown), &forms::code::generic_language()) << unknown;
}

// "src.d/README" has a dot only in its directory; "name." has one with nothing after it and falls
// to c_like, just as the unlisted "c" does.
TEST(CodeLanguages, PathsAreLookedUpByTheExtensionOfTheirFileName) {
    EXPECT_EQ(language_for_path("Makefile"), nullptr);
    EXPECT_EQ(language_for_path("src.d/README"), nullptr);
    EXPECT_EQ(record_name(language_for_path("name.")), record_name(language_for_path("x.c")));
    EXPECT_EQ(record_name(language_for_path("a/B.PY")), "# and");
}

TEST(CodeLanguages, CommentsStartWhereTheirLanguageSays) {
    auto comments = [](std::string_view code, const CodeLanguage& language) {
        std::vector<std::string> out;
        for (const forms::code::Token& t : forms::code::tokenize_code(code, language))
            if (t.kind == forms::code::TokenKind::Comment)
                out.emplace_back(code.substr(t.start, t.end - t.start));
        return out;
    };
    // In yaml the # must stand apart from the word before it, while ini starts a comment right
    // after a value, though not inside quotes.
    EXPECT_TRUE(comments("a#b: 1", *fence_language("yaml")).empty());
    EXPECT_EQ(comments("a #b", *fence_language("yaml")), std::vector<std::string>{"#b"});
    EXPECT_EQ(comments("k=v;note", *fence_language("ini")), std::vector<std::string>{";note"});
    EXPECT_EQ(comments("x = 'a;b' ;c", *fence_language("ini")), std::vector<std::string>{";c"});
}

}  // namespace
}  // namespace vorn_widgets::documents::render
