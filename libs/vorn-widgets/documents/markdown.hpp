#pragma once
// Markdown text to document tree. The parse runs in the markdown engine (its own thread); the calls here
// wait for it, so call them off the UI thread, or use parse_markdown_async, which answers through a future
// and keeps its trees by text so a render never parses the same text twice.
//
//     auto tree = parse_markdown_async(body);      // UI thread
//     vorn_qt::Task(tree).then(view, [](View* v, auto blocks) { v->show(*blocks); }, [] {});
#include <QFuture>

#include <memory>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-widgets/documents/markdown/syntax.hpp"
#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::markdown {

// The parser's tree for `text` as the parser alone reads it ("\(" is an escaped bracket).
vorn::Result<SyntaxNode> parse_plain(std::string_view text);
// The parser's tree for `text`, with the TeX forms "\(…\)" and "\[…\]" read as inline formulas. Fails only
// when the markdown engine cannot run.
vorn::Result<SyntaxNode> parse_syntax(std::string_view text);
// The document tree of `text`. Fails only when the markdown engine cannot run.
vorn::Result<tree::Blocks> parse_markdown(std::string_view text);

using SharedBlocks = std::shared_ptr<const tree::Blocks>;
// parse_markdown on the general pool; equal texts share one parse.
QFuture<vorn::Result<SharedBlocks>> parse_markdown_async(std::string text);

}  // namespace vorn_widgets::documents::markdown
