#pragma once
// The document tree of one markdown text, ready to be drawn: blocks in source order, each holding styled
// text or further blocks. It owns all its text and keeps, beside what is shown, where each piece came from
// in the markdown source. Source offsets are byte offsets into the parsed text; text offsets are byte
// offsets into the `text` of the `RichText` that holds them; both always fall on UTF-8 boundaries.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn_widgets::documents::tree {

enum class SpanKind : std::uint8_t {
    Strong = 0,
    Emphasis,
    Strike,
    Code,
    Link,
    Math,
    FootnoteRef,
    Underline,
    Mark,
    Plain,  // an open element that styles nothing; never stored
};

enum class SourceKind : std::uint8_t { Atomic = 0, Text, HtmlText, CellCode };
enum class ColumnAlign : std::uint8_t { Left = 0, Right, Center, None };
enum class AlertKind : std::uint8_t { Note = 0, Tip, Important, Warning, Caution };

struct Span {
    std::size_t start = 0, end = 0;
    SpanKind kind = SpanKind::Plain;
    bool operator==(const Span&) const = default;
};

struct LinkRange {
    std::size_t start = 0, end = 0;
    std::string url;
    bool operator==(const LinkRange&) const = default;
};

struct SourceMark {
    std::size_t source_start = 0, source_end = 0;
    std::size_t text_start = 0;
    SourceKind kind = SourceKind::Text;
    bool operator==(const SourceMark&) const = default;
};

// Spans and links are kept in the order their constructs closed, so an inner one comes first.
struct RichText {
    std::string text;
    std::vector<Span> spans;
    std::vector<LinkRange> links;
    std::vector<SourceMark> sources;
    bool operator==(const RichText&) const = default;
};

struct Block;
using Blocks = std::vector<Block>;
using Cell = Blocks;
using Row = std::vector<Cell>;

struct Item {
    std::optional<bool> checked;  // none: a plain item; false/true: a task item's box
    Blocks blocks;
    bool operator==(const Item&) const;
};

struct ContentsEntry {
    std::string title;
    std::size_t offset = 0;
    std::uint8_t depth = 1;
    bool operator==(const ContentsEntry&) const = default;
};

struct Paragraph {
    RichText text;
    bool operator==(const Paragraph&) const = default;
};
struct Heading {
    RichText text;
    std::uint8_t depth = 1;
    bool operator==(const Heading&) const = default;
};
struct Quote {
    Blocks blocks;
    bool operator==(const Quote&) const;
};
struct Code {
    std::string value;
    std::optional<std::string> lang;
    std::size_t content_start = 0;
    bool operator==(const Code&) const = default;
};
struct List {
    bool ordered = false;
    std::uint32_t start = 1;
    std::vector<Item> items;
    bool operator==(const List&) const;
};
struct Table {
    std::vector<ColumnAlign> align;
    std::vector<Cell> head;
    std::vector<Row> rows;
    bool operator==(const Table&) const;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
struct Math {
    std::string tex;
    bool operator==(const Math&) const = default;
};
struct Image {
    std::string alt;
    std::string url;
    std::optional<std::string> link;  // the innermost link around the image
    std::size_t source_start = 0;
    bool operator==(const Image&) const = default;
};
struct Footnote {
    std::string label;
    Blocks blocks;
    bool operator==(const Footnote&) const;
};
struct Alert {
    AlertKind kind = AlertKind::Note;
    Blocks blocks;
    bool operator==(const Alert&) const;
};
struct Contents {
    std::vector<ContentsEntry> entries;
    bool operator==(const Contents&) const = default;
};

struct Block : std::variant<Paragraph, Heading, Quote, Code, List, Table, Rule, Math, Image, Footnote, Alert,
                            Contents> {
    using variant::variant;
    bool operator==(const Block& other) const {
        return static_cast<const variant&>(*this) == static_cast<const variant&>(other);
    }
};

inline bool Item::operator==(const Item& o) const { return checked == o.checked && blocks == o.blocks; }
inline bool Quote::operator==(const Quote& o) const { return blocks == o.blocks; }
inline bool List::operator==(const List& o) const {
    return ordered == o.ordered && start == o.start && items == o.items;
}
inline bool Table::operator==(const Table& o) const {
    return align == o.align && head == o.head && rows == o.rows;
}
inline bool Footnote::operator==(const Footnote& o) const { return label == o.label && blocks == o.blocks; }
inline bool Alert::operator==(const Alert& o) const { return kind == o.kind && blocks == o.blocks; }

}  // namespace vorn_widgets::documents::tree
