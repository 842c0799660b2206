#pragma once
// The markdown parser's syntax tree as the tree builder reads it: node kinds and the fields the builder
// uses, with positions as byte offsets into the parsed text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::markdown {

enum class NodeKind : std::uint8_t {
    Root,
    Paragraph,
    Heading,
    ThematicBreak,
    Blockquote,
    List,
    ListItem,
    Html,
    Code,
    Definition,
    Text,
    Emphasis,
    Strong,
    InlineCode,
    Break,
    Link,
    Image,
    LinkReference,
    ImageReference,
    FootnoteDefinition,
    FootnoteReference,
    Delete,
    Table,
    TableRow,
    TableCell,
    Math,
    InlineMath,
    Other,  // anything else the parser may make (none with MDX off)
};

struct SyntaxNode {
    NodeKind kind = NodeKind::Other;
    std::string type;  // the parser's own name, for contract texts
    std::optional<std::size_t> start, end;
    std::vector<SyntaxNode> children;
    bool has_children = false;  // the parser gave a child list (a parent node)

    std::string value;       // text, code, math, inline code, html
    std::string url;         // link, image, definition
    std::string alt;         // image, image reference
    std::string identifier;  // references and definitions
    std::optional<std::string> label;
    std::optional<std::string> lang;
    std::optional<bool> checked;
    bool ordered = false;
    std::optional<std::uint32_t> list_start;
    std::uint8_t depth = 0;
    std::vector<tree::ColumnAlign> align;
};

// The tree from the markdown bundle's JSON answer for `text` (positions turned from UTF-16 into byte
// offsets of `text`, after `shift` bytes that the parser did not see).
vorn::Result<SyntaxNode> syntax_from_json(std::string_view json, std::string_view text, std::size_t shift);

// Every node must carry its position; the builder stops the program on one that does not.
std::size_t start_of(const SyntaxNode& node);
std::size_t end_of(const SyntaxNode& node);

}  // namespace vorn_widgets::documents::markdown
