/*
 * Checks the tokenizer and the colouring with small pieces of code. The fixture gives every syntax
 * role a colour of its own, and coloured turns highlights back into pairs of text and role name,
 * so the expected tables can be read as words. Token offsets are then checked directly, and a last
 * test compares colours before and after a change of theme mode.
 */
#include "vorn-widgets/forms/code.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms::code {
namespace {

constexpr std::array<std::string_view, 1> shell_keywords = {"fi"};
// Differs from the generic language in each field: another prefix, which counts only after white
// space, a single keyword and no constants.
const CodeLanguage shell{"#", shell_keywords, {}, true};

// Each token as its text and the name of its syntax colour.
std::vector<std::pair<std::string, std::string>> coloured(std::string_view code,
                                                          const CodeLanguage& language) {
    const theme::Syntax& syntax = theme::Theme::global().palette.syntax;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& span : highlight_code(code, language)) {
        // The question mark remains if no role has the colour, so a wrong colour shows up as a
        // failed comparison with the token's text beside it.
        std::string name = "?";
        for (std::string_view n : theme::syntax_names)
            if (syntax.color(n) == *span.style.color) name = std::string(n);
        out.emplace_back(std::string(code.substr(span.start, span.end - span.start)), name);
        // Highlights may carry the colour only; a weight, slant or background set here would
        // change the look of the rendered text.
        EXPECT_FALSE(span.style.font_weight || span.style.italic || span.style.background_color);
    }
    return out;
}

class CodeHighlight : public ::testing::Test {
  protected:
    // The built-in palettes share some syntax colours; here every colour is its own, so each token's colour
    // names one role.
    void SetUp() override {
        theme::Theme::install();
        theme::Syntax& s = theme::Theme::global().palette.syntax;
        // Thirteen steps of 0.07 end at about 0.91, below a full turn of the hue circle, so no two
        // roles get the same colour.
        float hue = 0;
        for (theme::Hsla* c :
             {&s.keyword, &s.string, &s.number, &s.comment, &s.function, &s.type_name, &s.constant,
              &s.property, &s.tag, &s.attribute, &s.operator_, &s.punctuation, &s.variable})
            *c = {hue += 0.07f, 0.5f, 0.5f, 1};
    }
};

TEST_F(CodeHighlight, TokensGetTheirSyntaxColours) {
    using Tokens = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::string code;
        const CodeLanguage* language;
        Tokens expected;
    };
    const CodeLanguage& generic = generic_language();
    const std::vector<Case> cases = {
        {R"(x = "a\"b" // note)",
         &generic,
         {{"x", "variable"}, {"=", "operator"}, {R"("a\"b")", "string"}, {"// note", "comment"}}},
        {"a://b", &generic, {{"a", "variable"}, {":", "operator"}, {"//b", "comment"}}},
        {"foo(1)",
         &generic,
         {{"foo", "function"}, {"(", "punctuation"}, {"1", "number"}, {")", "punctuation"}}},
        {"foo (1)",
         &generic,
         {{"foo", "function"}, {"(", "punctuation"}, {"1", "number"}, {")", "punctuation"}}},
        {"Foo None SELECT select",
         &generic,
         {{"Foo", "type_name"}, {"None", "constant"}, {"SELECT", "keyword"}, {"select", "variable"}}},
        {"3.14 0x1F 1_000 1e10 1e-5",
         &generic,
         {{"3.14", "number"},
          {"0x1F", "number"},
          {"1_000", "number"},
          {"1e10", "number"},
          {"1e", "number"},
          {"-", "operator"},
          {"5", "number"}}},
        {"'it\nx", &generic, {{"'it", "string"}, {"x", "variable"}}},
        {"`a\\\nb", &generic, {{"`a\\", "string"}, {"b", "variable"}}},
        {"\"open", &generic, {{"\"open", "string"}}},
        {"a#b", &shell, {{"a", "variable"}, {"#", "operator"}, {"b", "variable"}}},
        {"a #b\nfi", &shell, {{"a", "variable"}, {"#b", "comment"}, {"fi", "keyword"}}},
        {"#top", &shell, {{"#top", "comment"}}},
        {"Ärger größe $x_1 €",
         &generic,
         {{"Ärger", "type_name"}, {"größe", "variable"}, {"$x_1", "variable"}, {"€", "operator"}}},
        {"", &generic, {}},
        {" \t\n\u3000", &generic, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(coloured(c.code, *c.language), c.expected) << c.code;
}

TEST_F(CodeHighlight, TokensNeverOverlapAndSkipWhiteSpace) {
    const std::string code = "let s = 'x' + 你好(2) ; // 注释\n\"broken";
    const auto tokens = tokenize_code(code, generic_language());
    std::size_t last = 0;
    for (const Token& t : tokens) {
        // Neighbouring tokens may touch, as a name and its bracket do, but may not overlap, and
        // the next check rules out empty tokens.
        EXPECT_LE(last, t.start);
        EXPECT_LT(t.start, t.end);
        last = t.end;
    }
    // The unclosed string at the end must still reach the last byte of the code.
    EXPECT_EQ(tokens.back().end, code.size());
    // The five tokens before it are let, s, =, the quoted x and +. The word itself is two
    // characters of three bytes each, so this also proves that the offsets count bytes.
    EXPECT_EQ(code.substr(tokens[5].start, tokens[5].end - tokens[5].start), "你好");
}

// Highlights hold the colours of the moment they were made. The first result keeps the fixture's
// keyword colour after the switch, while the new call picks up the built-in dark palette.
TEST_F(CodeHighlight, ColoursFollowTheTheme) {
    const auto light = highlight_code("if", generic_language());
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    const auto dark = highlight_code("if", generic_language());
    EXPECT_EQ(*dark[0].style.color, theme::Palette::dark().syntax.keyword);
    EXPECT_NE(*light[0].style.color, *dark[0].style.color);
}

}  // namespace
}  // namespace vorn_widgets::forms::code
