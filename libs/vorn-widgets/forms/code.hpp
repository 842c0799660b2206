#pragma once
// The kit's code highlighter: a small language-neutral tokenizer driven by a language description, then
// each token classified into one of the theme's syntax colours. Used for code blocks of rendered text and
// for the signature line of the signature help. It keeps no state between calls.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-widgets/typography/highlight.hpp"

namespace vorn_widgets::forms::code {

struct CodeLanguage {
    std::string_view line_comment;  // starts a comment running to the end of the line; empty: none
    std::span<const std::string_view> keywords;
    std::span<const std::string_view> constants;
    // The comment prefix counts only at the start of the code or right after white space (shell, YAML).
    bool comment_after_space = false;
};

// The description used where no language is known: "//" comments, C-like, script and SQL keywords.
const CodeLanguage& generic_language();

enum class TokenKind { Comment, String, Number, Word, Punctuation };

struct Token {
    std::size_t start = 0;  // byte offsets into the code
    std::size_t end = 0;
    TokenKind kind = TokenKind::Punctuation;
    bool operator==(const Token&) const = default;
};

// The tokens of `code` in text order; white space belongs to none.
std::vector<Token> tokenize_code(std::string_view code, const CodeLanguage& language);

// One highlight per token, in token order, whose only set field is the token's syntax colour from the
// current theme (a theme change needs a new call).
std::vector<typography::Highlight> highlight_code(std::string_view code, const CodeLanguage& language);

}  // namespace vorn_widgets::forms::code
