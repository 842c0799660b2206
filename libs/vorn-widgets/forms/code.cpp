/*
 * Splits source text into tokens in a single forward pass and gives each token a syntax colour
 * from the current theme. The caller's language description supplies the comment prefix and the
 * word lists; everything else, such as quotes and numbers, is the same for all languages.
 * highlight_code runs tokenize_code and then classifies words by their text and by the token that
 * follows. Offsets are in bytes, but the scan moves by whole UTF-8 characters, so a token never
 * cuts one in half.
 */
#include "vorn-widgets/forms/code.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms::code {

namespace {

// Words match exactly and by case, so SELECT is a keyword while select is an ordinary variable.
// The size must be kept in step with the list: a longer list does not compile, and a shorter one
// is padded with empty entries.
constexpr std::array<std::string_view, 85> generic_keywords = {
    "as",     "async",    "await",   "break",  "case",    "catch",  "class", "const",  "continue", "def",
    "do",     "else",     "enum",    "export", "fn",      "for",    "from",  "func",   "function", "if",
    "impl",   "import",   "in",      "let",    "match",   "mut",    "new",   "pub",    "return",   "static",
    "struct", "switch",   "throw",   "try",    "type",    "use",    "var",   "while",  "yield",    "SELECT",
    "FROM",   "WHERE",    "JOIN",    "LEFT",   "RIGHT",   "INNER",  "OUTER", "ON",     "AND",      "OR",
    "NOT",    "AS",       "GROUP",   "BY",     "ORDER",   "HAVING", "LIMIT", "OFFSET", "INSERT",   "INTO",
    "VALUES", "UPDATE",   "SET",     "DELETE", "CREATE",  "TABLE",  "INDEX", "DROP",   "ALTER",    "DESC",
    "ASC",    "DISTINCT", "UNION",   "WITH",   "CASE",    "WHEN",   "THEN",  "ELSE",   "END",      "IS",
    "IN",     "LIKE",     "BETWEEN", "EXISTS", "INTERVAL"};
constexpr std::array<std::string_view, 11> generic_constants = {
    "false", "nil", "None", "null", "self", "this", "true", "undefined", "NULL", "TRUE", "FALSE"};

// One decoded character: its value (U+FFFD for a broken sequence) and the offset after it.
struct Char {
    UChar32 c;
    std::size_t next;
};

// Needs `at` to be inside the code, as the first byte is read unchecked. It moves on by at least
// one byte even for a broken sequence, which is what lets the scanning loops end. Offsets pass
// through ICU's 32-bit index, so the code must stay below 2 GiB.
Char char_at(std::string_view code, std::size_t at) {
    std::int32_t i = static_cast<std::int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(code.data(), i, static_cast<std::int32_t>(code.size()), c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(i)};
}

bool is_ascii_letter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }
bool is_white(UChar32 c) { return u_isUWhiteSpace(c); }
bool is_alphabetic(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool is_numeric(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
// ASCII is decided by plain ranges and Unicode properties are asked only above 0x7F. A broken
// byte, read as U+FFFD, is not alphabetic and so ends up as punctuation.
bool starts_word(UChar32 c) {
    return is_ascii_letter(c) || c == '_' || c == '$' || (c > 0x7F && is_alphabetic(c));
}
bool continues_word(UChar32 c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '$' ||
           (c > 0x7F && (is_alphabetic(c) || is_numeric(c)));
}
// Deliberately loose: letters cover hex digits, exponents and suffixes, so 0x1F and 1_000 are one
// token each. A sign is not included, so 1e-5 becomes 1e, - and 5.
bool continues_number(UChar32 c) { return is_ascii_digit(c) || is_ascii_letter(c) || c == '.' || c == '_'; }

// The offset after a run of characters from `at` for which `keep` holds.
template <typename Keep>
std::size_t run_while(std::string_view code, std::size_t at, Keep keep) {
    while (at < code.size()) {
        const Char ch = char_at(code, at);
        if (!keep(ch.c)) break;
        at = ch.next;
    }
    return at;
}

// Tells whether a comment begins at `at`, which must lie inside the code. An empty prefix means
// the language has no line comments.
bool comment_starts(std::string_view code, std::size_t at, const CodeLanguage& language) {
    if (language.line_comment.empty() ||
        code.substr(at).substr(0, language.line_comment.size()) != language.line_comment)
        return false;
    if (!language.comment_after_space || at == 0) return true;
    // The character before `at`: step back over UTF-8 continuation bytes.
    std::size_t before = at - 1;
    while (before > 0 && (static_cast<unsigned char>(code[before]) & 0xC0) == 0x80) --before;
    // Decoding from the lead byte lets wide spaces count too: U+3000 takes three bytes, so the
    // loop goes back two more bytes before it is recognised as white space. In a#b the character
    // found is a, so no comment starts.
    return is_white(char_at(code, before).c);
}

// Returns the offset after the closing quote, or the line feed or the end of the code if the
// string is never closed. Stopping at the line feed keeps one missing quote from colouring all the
// following lines. Comparing single bytes works because ASCII values never occur inside a
// multi-byte UTF-8 character.
std::size_t string_end(std::string_view code, std::size_t after_quote, char quote) {
    std::size_t at = after_quote;
    while (at < code.size()) {
        const char c = code[at];
        if (c == '\n') return at;
        if (c == '\\') {
            // The escaped character is skipped, unless it is the line feed that ends the string anyway.
            if (at + 1 < code.size() && code[at + 1] == '\n') return at + 1;
            // Skipping a whole character keeps an escaped quote from closing the string. A
            // backslash as the very last byte has nothing to skip, so the string runs to the end.
            at = at + 1 < code.size() ? char_at(code, at + 1).next : code.size();
            continue;
        }
        if (c == quote) return at + 1;
        at = char_at(code, at).next;
    }
    return at;
}

bool contains(std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

const CodeLanguage& generic_language() {
    // The spans point into the constexpr arrays above, which live as long as the program, so the
    // returned reference and its views stay valid.
    static const CodeLanguage generic{"//", generic_keywords, generic_constants, false};
    return generic;
}

// The order of the branches matters. Strings and comments are taken whole, so a comment prefix
// inside quotes or a quote inside a comment has no effect, and the prefix is tried before
// punctuation or // would become two operators. Every branch moves `at` forward, so the loop ends.
std::vector<Token> tokenize_code(std::string_view code, const CodeLanguage& language) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < code.size()) {
        const Char ch = char_at(code, at);
        const UChar32 c = ch.c;
        if (c == '"' || c == '\'' || c == '`') {
            const std::size_t end = string_end(code, ch.next, static_cast<char>(c));
            tokens.push_back({at, end, TokenKind::String});
            at = end;
        } else if (comment_starts(code, at, language)) {
            // The line feed stays out of the comment and is skipped as white space in the next
            // round.
            const std::size_t line_feed = code.find('\n', at);
            const std::size_t end = line_feed == std::string_view::npos ? code.size() : line_feed;
            tokens.push_back({at, end, TokenKind::Comment});
            at = end;
        } else if (is_ascii_digit(c)) {
            const std::size_t end = run_while(code, ch.next, continues_number);
            tokens.push_back({at, end, TokenKind::Number});
            at = end;
        } else if (starts_word(c)) {
            const std::size_t end = run_while(code, ch.next, continues_word);
            tokens.push_back({at, end, TokenKind::Word});
            at = end;
        } else if (is_white(c)) {
            at = ch.next;
        } else {
            // One token per character, so == gives two tokens. highlight_code relies on this when
            // it looks the text up in its bracket list.
            tokens.push_back({at, ch.next, TokenKind::Punctuation});
            at = ch.next;
        }
    }
    return tokens;
}

std::vector<typography::Highlight> highlight_code(std::string_view code, const CodeLanguage& language) {
    const theme::Syntax& syntax = theme::Theme::global().palette.syntax;
    const std::vector<Token> tokens = tokenize_code(code, language);
    std::vector<typography::Highlight> spans;
    spans.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const std::string_view text = code.substr(t.start, t.end - t.start);
        theme::Hsla color;
        switch (t.kind) {
            case TokenKind::Comment:
                color = syntax.comment;
                break;
            case TokenKind::String:
                color = syntax.string;
                break;
            case TokenKind::Number:
                color = syntax.number;
                break;
            case TokenKind::Word:
                // The lists come first, so if followed by a bracket stays a keyword. The function
                // check looks at the next token and not the next character, so foo (1) counts as a
                // call despite the space. Only then does a leading capital make a type name, which
                // means Foo( is a function.
                if (contains(language.keywords, text))
                    color = syntax.keyword;
                else if (contains(language.constants, text))
                    color = syntax.constant;
                else if (i + 1 < tokens.size() && code.substr(tokens[i + 1].start, 1) == "(" &&
                         tokens[i + 1].kind == TokenKind::Punctuation)
                    color = syntax.function;
                else if (u_isUUppercase(char_at(code, t.start).c))
                    color = syntax.type_name;
                else
                    color = syntax.variable;
                break;
            case TokenKind::Punctuation:
                // The text is a single character, so the search is a membership test; whatever is
                // not listed, such as a colon or a euro sign, gets the operator colour.
                color = std::string_view("()[]{},.;").find(text) != std::string_view::npos
                            ? syntax.punctuation
                            : syntax.operator_;
                break;
        }
        spans.push_back({t.start, t.end, typography::HighlightStyle{.color = color}});
    }
    return spans;
}

}  // namespace vorn_widgets::forms::code
