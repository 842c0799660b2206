/*
 * Turns the syntax tree of one markdown text into the blocks to show, in two passes. The builder's
 * constructor walks the whole tree for link targets, footnote numbers and headings; conversion
 * then looks these up, so a reference may stand before its definition. Root children get an extra
 * test for alerts and the contents marker, then share the recursive block conversion with nested
 * nodes. Inline content of paragraphs, cells and headings runs through one walk that fills an
 * InlineBuilder with text, spans and source marks, and the placement passed along decides where
 * images go.
 */
#include "vorn-widgets/documents/tree/blocks.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorn-base/contract.hpp"
#include "vorn-widgets/documents/tree/html.hpp"
#include "vorn-widgets/documents/tree/html_block.hpp"
#include "vorn-widgets/documents/tree/sources.hpp"
#include "vorn-widgets/documents/tree/stack.hpp"

namespace vorn_widgets::documents::tree {

namespace {

using markdown::end_of;
using markdown::NodeKind;
using markdown::start_of;
using markdown::SyntaxNode;

// Rich text holds no image, so the caller of walk_inline chooses what becomes of one. AltText
// works without a block list; the other two write to it, so it must not be null there.
enum class ImagePlacement { AltText, SplitParagraph, AfterHeading };

// Filled while the Builder is constructed and only read during conversion. `source` is a view, so
// the author's text must outlive the builder.
struct TreeContext {
    std::string_view source;
    std::map<std::string, std::string, std::less<>> definitions;
    // Numbers start at 1 and follow the first reference to each footnote, not the order of the
    // definitions.
    std::map<std::string, std::uint32_t, std::less<>> footnote_numbers;
    std::vector<ContentsEntry> contents;
};

[[noreturn]] void unreachable(std::string_view what) {
    vorn::contract_stop(fmt::format("internal error: entered unreachable code: {}", what));
}

// Folds ASCII letters only, whatever the locale; the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

class Builder {
  public:
    // The source must be set before collecting, because titling the headings already runs the
    // inline walk, which reads it.
    explicit Builder(const SyntaxNode& root, std::string_view source) {
        ctx_.source = source;
        collect(root);
    }

    // Only direct children of the root pass through convert_root_child, which is why alerts and
    // "[toc]" work at the top level alone.
    Blocks convert_root(const SyntaxNode& root) {
        // A root that has a child list but nothing in it is fine and gives no blocks; a node kind
        // without a child list stops here.
        if (!root.has_children) vorn::contract_stop("the root holds the blocks");
        Blocks out;
        for (const SyntaxNode& child : root.children) convert_root_child(child, out);
        return out;
    }

  private:
    std::string_view slice(const SyntaxNode& node) const {
        const std::size_t s = start_of(node), e = end_of(node);
        return ctx_.source.substr(s, e - s);
    }

    // Definitions, footnote numbers and headings, in document order.
    void collect(const SyntaxNode& root) {
        // Headings are only remembered during the walk and titled afterwards. A title may hold a
        // reference whose definition comes later in the text, and resolve_definition would stop if
        // that were not collected yet.
        std::vector<const SyntaxNode*> headings;
        // The lambda receives itself as `self` in order to recurse. Each node is handled before
        // its children, which gives document order.
        auto walk = [&](auto& self, const SyntaxNode& node) -> void {
            if (node.kind == NodeKind::FootnoteReference &&
                !ctx_.footnote_numbers.contains(node.identifier)) {
                // The size is read before the insertion, so the first footnote gets 1. For "x[^b]
                // y[^a] z[^b]", b becomes 1 and a becomes 2, and the second b changes nothing.
                const auto next = static_cast<std::uint32_t>(ctx_.footnote_numbers.size() + 1);
                ctx_.footnote_numbers.emplace(node.identifier, next);
            } else if (node.kind == NodeKind::Heading) {
                headings.push_back(&node);
            } else if (node.kind == NodeKind::Definition) {
                // emplace leaves an existing key alone.
                ctx_.definitions.emplace(node.identifier, node.url);  // the first one wins
            }
            // Children are visited whatever the node's kind, so footnotes referenced inside
            // headings or other footnotes are numbered and headings in quotes and lists are found.
            for (const SyntaxNode& child : node.children) self(self, child);
        };
        walk(walk, root);
        for (const SyntaxNode* h : headings)
            ctx_.contents.push_back({heading_title(h->children), start_of(*h), h->depth});
    }

    // Uses the same inline walk as the heading block, so both read alike except for images: "In a
    // quote ![pic](p.png)" is titled "In a quote pic". The null block list is never touched with
    // AltText.
    std::string heading_title(const std::vector<SyntaxNode>& children) {
        InlineBuilder b;
        for (const SyntaxNode& child : children) walk_inline(child, b, ImagePlacement::AltText, nullptr);
        close_all(b);
        return std::move(b.text.text);
    }

    // The identifier must have been collected; a missing one stops the program instead of giving
    // an empty link. The returned reference stays valid because the map no longer changes once the
    // walk is over.
    const std::string& resolve_definition(const std::string& identifier) const {
        auto it = ctx_.definitions.find(identifier);
        if (it == ctx_.definitions.end()) vorn::contract_stop("a reference names a definition");
        return it->second;
    }

    // A referenced footnote shows its number. One that is never referenced has none and falls back
    // to the author's label, then to the identifier.
    std::string footnote_label(const SyntaxNode& def) const {
        if (auto it = ctx_.footnote_numbers.find(def.identifier); it != ctx_.footnote_numbers.end())
            return std::to_string(it->second);
        return def.label ? *def.label : def.identifier;
    }

    // Compares the source text rather than the parsed children, so "[TOC]" matches even if a
    // definition makes it a link, while "*[toc]*" does not.
    bool is_contents_marker(const SyntaxNode& paragraph) const {
        return equals_ascii_nocase(trim_unicode(slice(paragraph)), "[toc]");
    }

    // Splits a quote into its alert kind and the remaining nodes, or returns nothing when it is an
    // ordinary quote. The tree is const, so the body is built from copies. "[!tip]\nUse it." gives
    // Tip and a paragraph holding "Use it.".
    std::optional<std::pair<AlertKind, std::vector<SyntaxNode>>> read_alert(const SyntaxNode& quote) const {
        if (quote.children.empty() || quote.children.front().kind != NodeKind::Paragraph) return std::nullopt;
        const SyntaxNode& para = quote.children.front();
        std::string line;
        // Stays empty when the paragraph ends without a line break; then all of it is the marker
        // line and the body starts at the quote's second child.
        std::optional<std::size_t> ended_at;  // the child where the line ended
        std::optional<SyntaxNode> remainder;
        for (std::size_t i = 0; i < para.children.size() && !ended_at; ++i) {
            const SyntaxNode& child = para.children[i];
            if (child.kind == NodeKind::Text) {
                const std::size_t eol = child.value.find_first_of("\r\n");
                if (eol == std::string::npos) {
                    line += child.value;
                    continue;
                }
                line += child.value.substr(0, eol);
                // CRLF counts as one line end of two bytes, a lone CR or LF as one byte. compare
                // clips at the end of the string, so a final "\n" is no problem.
                const std::size_t rest = child.value.compare(eol, 2, "\r\n") == 0 ? eol + 2 : eol + 1;
                SyntaxNode text = child;
                text.value = child.value.substr(rest);
                // Text that ends exactly at the line break leaves nothing over; the body then
                // begins with the next inline, if there is one.
                if (!text.value.empty()) remainder = std::move(text);
                ended_at = i;
            } else if (child.kind == NodeKind::Break) {
                // A hard break ends the marker line as well, as in "[!Caution]\\" followed by a
                // new line.
                ended_at = i;
            } else {
                // Formatting, code or a link within the first line means it is no marker, so
                // "*[!TIP]*" remains a quote.
                return std::nullopt;
            }
        }
        std::string_view marker = line;
        while (!marker.empty() && (marker.front() == ' ' || marker.front() == '\t')) marker.remove_prefix(1);
        while (!marker.empty() && (marker.back() == ' ' || marker.back() == '\t')) marker.remove_suffix(1);
        // The size test keeps `size() - 3` below from wrapping. For "[!tip]" the size is 6, so the
        // word is the 3 characters from position 2.
        if (!marker.starts_with("[!") || !marker.ends_with("]") || marker.size() < 3) return std::nullopt;
        const std::string_view word = marker.substr(2, marker.size() - 3);
        static constexpr std::pair<std::string_view, AlertKind> words[] = {
            {"note", AlertKind::Note},
            {"tip", AlertKind::Tip},
            {"important", AlertKind::Important},
            {"warning", AlertKind::Warning},
            {"caution", AlertKind::Caution}};
        std::optional<AlertKind> kind;
        for (const auto& [w, k] : words)
            if (equals_ascii_nocase(word, w)) kind = k;
        // An unknown word such as "[!HINT]" keeps the quote with its first line as visible text.
        if (!kind) return std::nullopt;

        std::vector<SyntaxNode> body;
        if (ended_at) {
            // A copy of the first paragraph that keeps only what follows the marker line; it is
            // left out when nothing does.
            SyntaxNode rest = para;
            rest.children.clear();
            if (remainder) rest.children.push_back(std::move(*remainder));
            for (std::size_t i = *ended_at + 1; i < para.children.size(); ++i)
                rest.children.push_back(para.children[i]);
            if (!rest.children.empty()) body.push_back(std::move(rest));
        }
        for (std::size_t i = 1; i < quote.children.size(); ++i) body.push_back(quote.children[i]);
        // A marker with no content below it is shown as a quote, so the reader still sees its
        // text.
        if (body.empty()) return std::nullopt;
        return std::pair{*kind, std::move(body)};
    }

    void convert_root_child(const SyntaxNode& node, Blocks& out) {
        if (node.kind == NodeKind::Blockquote) {
            if (auto alert = read_alert(node)) {
                Alert a{alert->first, {}};
                // The body goes through convert_block, not back through this method, so a marker
                // quote nested inside an alert is an ordinary quote.
                for (const SyntaxNode& child : alert->second) convert_block(child, a.blocks);
                out.emplace_back(std::move(a));
                return;
            }
        } else if (node.kind == NodeKind::Paragraph && is_contents_marker(node)) {
            // Every marker gets the full list, including headings above it and headings nested in
            // other blocks.
            out.emplace_back(Contents{ctx_.contents});
            return;
        }
        convert_block(node, out);
    }

    Blocks convert_children(const SyntaxNode& node) {
        Blocks out;
        for (const SyntaxNode& child : node.children) convert_block(child, out);
        return out;
    }

    // Appends to `out` and may add nothing (a definition, a blank HTML block), one block, or
    // several (a heading or paragraph with images).
    void convert_block(const SyntaxNode& node, Blocks& out) {
        switch (node.kind) {
            case NodeKind::Blockquote:
                out.emplace_back(Quote{convert_children(node)});
                return;
            case NodeKind::FootnoteDefinition:
                out.emplace_back(Footnote{footnote_label(node), convert_children(node)});
                return;
            case NodeKind::List: {
                // Lists without a start number, such as bullets, count as starting at 1.
                List list{node.ordered, node.list_start.value_or(1), {}};
                for (const SyntaxNode& item : node.children) {
                    if (item.kind != NodeKind::ListItem)
                        unreachable(fmt::format("a list holds items, not {}", item.type));
                    list.items.push_back({item.checked, convert_children(item)});
                }
                out.emplace_back(std::move(list));
                return;
            }
            case NodeKind::Code:
                out.emplace_back(Code{node.value, node.lang,
                                      code_content_start(ctx_.source, start_of(node), end_of(node))});
                return;
            case NodeKind::Math:
                out.emplace_back(Math{node.value});
                return;
            case NodeKind::Html: {
                RichText text = read_html_block(node.value, ctx_.source, start_of(node));
                // An HTML block with nothing to read, such as a lone comment, must not leave an
                // empty paragraph behind.
                if (!is_blank(text.text)) out.emplace_back(Paragraph{std::move(text)});
                return;
            }
            // Already taken up by the collecting pass; there is nothing to show.
            case NodeKind::Definition:
                return;
            case NodeKind::Heading: {
                InlineBuilder b;
                // Images found in the heading are held back until the heading is pushed, so they
                // follow it in their original order.
                std::vector<Block> images;
                for (const SyntaxNode& child : node.children)
                    walk_inline(child, b, ImagePlacement::AfterHeading, &images);
                close_all(b);
                // Pushed even when its text is blank, unlike a paragraph, so a heading holding
                // only an image still yields a heading block.
                out.emplace_back(Heading{std::move(b.text), node.depth});
                for (Block& image : images) out.push_back(std::move(image));
                return;
            }
            case NodeKind::Table: {
                if (node.children.empty()) vorn::contract_stop("a table has its head row");
                Table table{node.align, {}, {}};
                for (std::size_t r = 0; r < node.children.size(); ++r) {
                    const SyntaxNode& row = node.children[r];
                    if (row.kind != NodeKind::TableRow)
                        unreachable(fmt::format("a table holds rows, not {}", row.type));
                    Row cells;
                    for (const SyntaxNode& cell : row.children) {
                        if (!cell.has_children) vorn::contract_stop("a cell holds inlines");
                        Cell c;
                        // A cell is a block list filled like a paragraph: an empty cell has no
                        // blocks, and a lone "$$x$$" becomes display math.
                        convert_paragraph(cell, true, c);
                        cells.push_back(std::move(c));
                    }
                    // The first row is the head, which is why a table without rows is stopped
                    // above.
                    if (r == 0)
                        table.head = std::move(cells);
                    else
                        table.rows.push_back(std::move(cells));
                }
                out.emplace_back(std::move(table));
                return;
            }
            case NodeKind::ThematicBreak:
                out.emplace_back(Rule{});
                return;
            case NodeKind::Paragraph:
                convert_paragraph(node, false, out);
                return;
            default:
                unreachable(fmt::format("{} is no block outside MDX", node.type));
        }
    }

    void convert_paragraph(const SyntaxNode& node, bool in_cell, Blocks& out) {
        // Math that is the paragraph's only child and is written with "$$" or "\\[" becomes a
        // block of its own. "$$x$$" alone qualifies, while "$x$" and "a $$x$$" stay inline.
        if (node.children.size() == 1 && node.children.front().kind == NodeKind::InlineMath) {
            const std::string_view src = slice(node.children.front());
            if (src.size() >= 2 && (src.starts_with("$$") || src.starts_with("\\["))) {
                out.emplace_back(Math{std::string(trim_unicode(node.children.front().value))});
                return;
            }
        }
        InlineBuilder b;
        b.in_cell = in_cell;
        for (const SyntaxNode& child : node.children)
            walk_inline(child, b, ImagePlacement::SplitParagraph, &out);
        close_all(b);
        // Drops the empty remainder after an image at the end, so "![i](p.png)" gives one image
        // and no paragraph.
        if (!is_blank(b.text.text)) out.emplace_back(Paragraph{std::move(b.text)});
    }

    // Must run before the text is appended, since the current length is taken as the place where
    // this piece begins. In "a `code` b" the code is marked from source 3 to 7 at text position 2.
    static void mark(InlineBuilder& b, std::size_t start, std::size_t end, SourceKind kind) {
        b.text.sources.push_back({start, end, b.text.text.size(), kind});
    }

    static void append_span(InlineBuilder& b, std::string_view value, SpanKind kind) {
        const std::size_t start = b.text.text.size();
        b.text.text += value;
        // An empty value gets no span, so no span has zero length here.
        if (b.text.text.size() > start) b.text.spans.push_back({start, b.text.text.size(), kind});
    }

    // Searches from the innermost open element outwards and skips those without a target, so an
    // image in emphasis inside a link still finds the link.
    static std::optional<std::string> innermost_url(const InlineBuilder& b) {
        for (auto it = b.stack.rbegin(); it != b.stack.rend(); ++it)
            if (it->url) return it->url;
        return std::nullopt;
    }

    // The text before an image becomes a paragraph of its own; the open elements go on in the next one.
    static void split_at_image(InlineBuilder& b, Blocks& out) {
        // Innermost first, which keeps spans in closing order. The elements stay on the stack
        // because their content continues after the image.
        for (auto it = b.stack.rbegin(); it != b.stack.rend(); ++it) close_element(b, *it);
        if (!is_blank(b.text.text)) out.emplace_back(Paragraph{std::move(b.text)});
        b.text = RichText{};
        // Positions count from the new, empty text. In "**a ![i](p.png) b**" both "a " and " b"
        // get a Strong span from 0 to 2.
        for (OpenElement& e : b.stack) e.start = 0;
    }

    void walk_children(const SyntaxNode& node, InlineBuilder& b, ImagePlacement placement, Blocks* blocks) {
        for (const SyntaxNode& child : node.children) walk_inline(child, b, placement, blocks);
    }

    void walk_inline(const SyntaxNode& node, InlineBuilder& b, ImagePlacement placement, Blocks* blocks) {
        // The shortcode scan carries on only across text and inline HTML; any other inline starts
        // it anew, before its own children are read.
        if (node.kind != NodeKind::Text && node.kind != NodeKind::Html) reset(b.scan);
        const std::size_t s = start_of(node), e = end_of(node);
        switch (node.kind) {
            case NodeKind::Text:
                mark(b, s, e, b.in_autolink ? SourceKind::Atomic : SourceKind::Text);
                append_text(b, node.value);
                return;
            case NodeKind::Break:
                mark(b, s, e, SourceKind::Atomic);
                b.text.text.push_back('\n');
                return;
            case NodeKind::InlineCode: {
                // The mark covers the code between the backticks, not the fences, so that
                // positions line up with the shown value.
                const ByteRange content = fence_content(ctx_.source, {s, e}, '`');
                mark(b, content.start, content.end, b.in_cell ? SourceKind::CellCode : SourceKind::Atomic);
                append_span(b, node.value, SpanKind::Code);
                return;
            }
            case NodeKind::InlineMath: {
                // Dollar math may have fences of varying length; other math has two-byte
                // delimiters on each side. "\\[x\\]" at 0 to 5 gives 2 to 3, and a range too short
                // for both delimiters gives an empty one at s + 2.
                const ByteRange content = ctx_.source.substr(s).starts_with("$")
                                              ? fence_content(ctx_.source, {s, e}, '$')
                                              : ByteRange{s + 2, e >= s + 4 ? e - 2 : s + 2};
                mark(b, content.start, content.end, SourceKind::Atomic);
                append_span(b, node.value, SpanKind::Math);
                return;
            }
            case NodeKind::Strong:
            case NodeKind::Emphasis:
            case NodeKind::Delete: {
                // The element is opened and closed under the same name, so both calls must keep
                // using this one variable.
                const char* name = node.kind == NodeKind::Strong     ? "strong"
                                   : node.kind == NodeKind::Emphasis ? "em"
                                                                     : "del";
                const SpanKind kind = node.kind == NodeKind::Strong     ? SpanKind::Strong
                                      : node.kind == NodeKind::Emphasis ? SpanKind::Emphasis
                                                                        : SpanKind::Strike;
                open_element(b, name, kind, std::nullopt);
                walk_children(node, b, placement, blocks);
                close_name(b, name);
                return;
            }
            case NodeKind::Link:
            case NodeKind::LinkReference: {
                const bool reference = node.kind == NodeKind::LinkReference;
                open_element(b, "a", SpanKind::Link,
                             reference ? resolve_definition(node.identifier) : node.url);
                // Saved and put back after the children, so leaving this link restores the state
                // of whatever surrounds it.
                const bool outer = b.in_autolink;
                if (!reference) {
                    const std::string_view src = slice(node);
                    // A link whose source does not begin with "[" was written as an address, so
                    // its text is marked atomic. References are not tested.
                    if (src.empty() || !src.starts_with("[")) b.in_autolink = true;
                }
                walk_children(node, b, placement, blocks);
                b.in_autolink = outer;
                close_name(b, "a");
                return;
            }
            case NodeKind::FootnoteReference: {
                mark(b, s, e, SourceKind::Atomic);
                // The collecting pass visited this same tree, so each reference has its number by
                // now.
                auto it = ctx_.footnote_numbers.find(node.identifier);
                if (it == ctx_.footnote_numbers.end())
                    vorn::contract_stop("a footnote reference is numbered");
                append_span(b, superscript_digits(std::to_string(it->second)), SpanKind::FootnoteRef);
                return;
            }
            case NodeKind::Html:
                mark(b, s, e, SourceKind::Atomic);
                read_inline_html(b, node.value);
                return;
            case NodeKind::Image:
            case NodeKind::ImageReference: {
                mark(b, s, e, SourceKind::Atomic);
                // Resolving the target happens for every placement, so even a title that keeps
                // only the alt text needs the definition to exist.
                Image image{node.alt,
                            node.kind == NodeKind::Image ? node.url : resolve_definition(node.identifier),
                            innermost_url(b), s};
                switch (placement) {
                    case ImagePlacement::AltText:
                        // Appended as it is, without append_text, so a shortcode in alt text is
                        // not replaced.
                        b.text.text += image.alt;
                        return;
                    case ImagePlacement::AfterHeading:
                        blocks->emplace_back(std::move(image));
                        return;
                    case ImagePlacement::SplitParagraph:
                        // The split comes first so that the text before the image also precedes it
                        // in the block list.
                        split_at_image(b, *blocks);
                        blocks->emplace_back(std::move(image));
                        return;
                }
                return;
            }
            default:
                unreachable(fmt::format("{} is no inline outside MDX", node.type));
        }
    }

    TreeContext ctx_;
};

}  // namespace

// `root` is passed twice because gathering and converting are separate passes; both must see the
// same tree and the source it was parsed from.
Blocks build_blocks(const SyntaxNode& root, std::string_view source) {
    Builder builder(root, source);
    return builder.convert_root(root);
}

}  // namespace vorn_widgets::documents::tree
