/*
 * Turns the markdown engine's JSON answer into SyntaxNode values. syntax_from_json parses the
 * answer and builds one offset table, and convert walks the JSON recursively, copying known fields
 * and turning UTF-16 positions into byte offsets. A field that is absent or of the wrong type
 * leaves the default in place and raises no error, so a missing position is noticed only when
 * start_of or end_of is asked for it.
 */
#include "vorn-widgets/documents/markdown/syntax.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-widgets/documents/offsets.hpp"

namespace vorn_widgets::documents::markdown {

namespace {

using Json = nlohmann::json;

// The count must equal the number of rows. With a larger one the spare entries would hold an empty
// name and the first kind, Root, so a node without a type would pass as a root.
constexpr std::array<std::pair<std::string_view, NodeKind>, 27> kinds = {{
    {"root", NodeKind::Root},
    {"paragraph", NodeKind::Paragraph},
    {"heading", NodeKind::Heading},
    {"thematicBreak", NodeKind::ThematicBreak},
    {"blockquote", NodeKind::Blockquote},
    {"list", NodeKind::List},
    {"listItem", NodeKind::ListItem},
    {"html", NodeKind::Html},
    {"code", NodeKind::Code},
    {"definition", NodeKind::Definition},
    {"text", NodeKind::Text},
    {"emphasis", NodeKind::Emphasis},
    {"strong", NodeKind::Strong},
    {"inlineCode", NodeKind::InlineCode},
    {"break", NodeKind::Break},
    {"link", NodeKind::Link},
    {"image", NodeKind::Image},
    {"linkReference", NodeKind::LinkReference},
    {"imageReference", NodeKind::ImageReference},
    {"footnoteDefinition", NodeKind::FootnoteDefinition},
    {"footnoteReference", NodeKind::FootnoteReference},
    {"delete", NodeKind::Delete},
    {"table", NodeKind::Table},
    {"tableRow", NodeKind::TableRow},
    {"tableCell", NodeKind::TableCell},
    {"math", NodeKind::Math},
    {"inlineMath", NodeKind::InlineMath},
}};

NodeKind kind_of(std::string_view type) {
    for (const auto& [name, kind] : kinds)
        if (name == type) return kind;
    return NodeKind::Other;
}

tree::ColumnAlign align_of(const Json& j) {
    if (!j.is_string()) return tree::ColumnAlign::None;
    const std::string& a = j.get_ref<const std::string&>();
    if (a == "left") return tree::ColumnAlign::Left;
    if (a == "right") return tree::ColumnAlign::Right;
    if (a == "center") return tree::ColumnAlign::Center;
    return tree::ColumnAlign::None;
}

std::string text_field(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps an absent or null field apart from an empty string, which text_field does not.
std::optional<std::string> optional_text(const Json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

SyntaxNode convert(const Json& j, const Utf16Offsets& offsets, std::size_t shift) {
    SyntaxNode node;
    node.type = text_field(j, "t");
    node.kind = kind_of(node.type);
    // In "éx" the x is at UTF-16 position 1 and byte 2; with a shift of 3 it ends up at 5. A
    // negative or fractional number leaves the position unset.
    if (auto s = j.find("s"); s != j.end() && s->is_number_unsigned())
        node.start = offsets.to_utf8(s->get<std::size_t>()) + shift;
    if (auto e = j.find("e"); e != j.end() && e->is_number_unsigned())
        node.end = offsets.to_utf8(e->get<std::size_t>()) + shift;
    node.value = text_field(j, "value");
    node.url = text_field(j, "url");
    node.alt = text_field(j, "alt");
    node.identifier = text_field(j, "identifier");
    node.label = optional_text(j, "label");
    node.lang = optional_text(j, "lang");
    if (auto c = j.find("checked"); c != j.end() && c->is_boolean()) node.checked = c->get<bool>();
    if (auto o = j.find("ordered"); o != j.end() && o->is_boolean()) node.ordered = o->get<bool>();
    // Larger starts are capped: 5000000000 becomes 4294967295, where a plain cast would wrap.
    if (auto s = j.find("start"); s != j.end() && s->is_number_unsigned())
        node.list_start =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(s->get<std::uint64_t>(), UINT32_MAX));
    if (auto d = j.find("depth"); d != j.end() && d->is_number_unsigned())
        node.depth = static_cast<std::uint8_t>(d->get<unsigned>());
    if (auto a = j.find("align"); a != j.end() && a->is_array())
        for (const Json& x : *a) node.align.push_back(align_of(x));
    if (auto c = j.find("c"); c != j.end() && c->is_array()) {
        // Set for an empty list too, which tells a parent without children from a leaf.
        node.has_children = true;
        node.children.reserve(c->size());
        for (const Json& child : *c) node.children.push_back(convert(child, offsets, shift));
    }
    return node;
}

}  // namespace

vorn::Result<SyntaxNode> syntax_from_json(std::string_view json, std::string_view text, std::size_t shift) {
    // With exceptions off, bad JSON comes back as a discarded value, which is tested next.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::unexpected(vorn::Error::invalid_data("the markdown parser's tree is not JSON"));
    // `text` has to be exactly what the parser was given, without the skipped bytes, or the
    // offsets would be counted over the wrong characters.
    return convert(j, Utf16Offsets(text), shift);
}

std::size_t start_of(const SyntaxNode& node) {
    if (!node.start) vorn::contract_stop("a parsed node has its position");
    return *node.start;
}

std::size_t end_of(const SyntaxNode& node) {
    if (!node.end) vorn::contract_stop("a parsed node has its position");
    return *node.end;
}

}  // namespace vorn_widgets::documents::markdown
