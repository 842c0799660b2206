#pragma once
// TeX formulas written "\(…\)" and "\[…\]" in markdown, which the parser would read as escaped brackets.
// Before the parse each such span is rewritten into a dollar formula of the same byte length (and every
// other dollar the rewrite could pair with is hidden behind a stand-in byte); after it the syntax tree is
// put back as if the parser had read the TeX forms itself. Lengths never change, so every position of the
// tree stays valid for the author's text.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/documents/markdown/syntax.hpp"

namespace vorn_widgets::documents::markdown {

struct TexSpan {
    std::size_t open_start = 0, open_end = 0;    // the "\(" or "\["
    std::size_t close_start = 0, close_end = 0;  // the "\)" or "\]"
    bool operator==(const TexSpan&) const = default;
};

struct TexProtection {
    std::vector<TexSpan> spans;
    std::vector<std::size_t> pads;  // where a filler space was put outside a formula
    std::string text;               // what to parse (the author's text when nothing was rewritten)
    char placeholder = 0;           // 1 to 8; 0 when nothing was rewritten
};

using SyntaxParser = std::function<SyntaxNode(std::string_view)>;

// `parse` is the markdown parser, used for a pre-parse when the text holds a TeX opener.
TexProtection protect_tex(std::string_view text, const SyntaxParser& parse);
void restore_tex(SyntaxNode& tree, const TexProtection& protection);

}  // namespace vorn_widgets::documents::markdown
