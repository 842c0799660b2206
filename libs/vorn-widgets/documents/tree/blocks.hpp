#pragma once
// The tree builder: the parser's syntax tree of one markdown text made into document blocks, with the
// document-wide facts gathered first (link definitions, footnote numbers, the headings for "[toc]").
#include <string_view>

#include "vorn-widgets/documents/markdown/syntax.hpp"
#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::tree {

// `source` is the author's text that `root`'s positions index.
Blocks build_blocks(const markdown::SyntaxNode& root, std::string_view source);

}  // namespace vorn_widgets::documents::tree
