#pragma once
// What the document tests share: an application for the script engines (they are its children), and the
// tree or syntax of a markdown text, parsed by the real markdown engine.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "vorn-widgets/documents/markdown.hpp"

namespace vorn_widgets::documents::tree {
// How failures show the tree's records.
inline void PrintTo(const Span& s, std::ostream* os) {
    *os << "{" << s.start << ", " << s.end << ", kind " << int(s.kind) << "}";
}
inline void PrintTo(const LinkRange& l, std::ostream* os) {
    *os << "{" << l.start << ", " << l.end << ", " << l.url << "}";
}
inline void PrintTo(const SourceMark& m, std::ostream* os) {
    *os << "{source " << m.source_start << ".." << m.source_end << ", text " << m.text_start << ", kind "
        << int(m.kind) << "}";
}
}  // namespace vorn_widgets::documents::tree

namespace vorn_widgets::documents::testing {

inline void ensure_app() {
    static int argc = 1;
    static char name[] = "vorn-documents-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline tree::Blocks parse(std::string_view text) {
    ensure_app();
    vorn::Result<tree::Blocks> blocks = markdown::parse_markdown(text);
    EXPECT_TRUE(blocks.has_value()) << (blocks ? "" : blocks.error().message);
    return blocks ? std::move(*blocks) : tree::Blocks{};
}

inline markdown::SyntaxNode syntax(std::string_view text) {
    ensure_app();
    vorn::Result<markdown::SyntaxNode> tree = markdown::parse_syntax(text);
    EXPECT_TRUE(tree.has_value()) << (tree ? "" : tree.error().message);
    return tree ? std::move(*tree) : markdown::SyntaxNode{};
}

// The only paragraph's text of a one-block document.
inline tree::RichText paragraph(std::string_view text) {
    tree::Blocks blocks = parse(text);
    EXPECT_EQ(blocks.size(), 1u) << text;
    if (blocks.size() != 1 || !std::holds_alternative<tree::Paragraph>(blocks[0])) return {};
    return std::get<tree::Paragraph>(blocks[0]).text;
}

}  // namespace vorn_widgets::documents::testing
