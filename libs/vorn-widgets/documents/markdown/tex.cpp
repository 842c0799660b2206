/*
 * Lets a parser that reads dollar formulas take "\(…\)" and "\[…\]" as inline math. protect_tex
 * parses the text once, masks code, tags and link targets, finds the formulas in the rest and
 * rewrites their delimiters as dollars in a copy. The caller parses that copy and hands the tree
 * to restore_tex, which puts back the source's dollars, the formula text and the positions. The
 * copy keeps the length of the source, so offsets in one are also offsets in the other.
 */
#include "vorn-widgets/documents/markdown/tex.hpp"

#include <algorithm>
#include <optional>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/tree/html.hpp"
#include "vorn-widgets/documents/tree/stack.hpp"

namespace vorn_widgets::documents::markdown {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::documents::markdown::tex";

bool is_tex_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool styles_text(std::string_view name) {
    static constexpr std::string_view names[] = {"a",   "b",   "i",    "s",    "u",      "em",
                                                 "del", "kbd", "code", "mark", "strong", "strike"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool is_code_kind(std::string_view name) { return name == "code" || name == "kbd"; }

// The literal flags of one inline-holding node: bytes the TeX search must not read into.
class LiteralMask {
  public:
    LiteralMask(std::vector<bool>& flags, std::string_view source) : flags_(flags), source_(source) {}

    // Starts with no open tags, so one left open in another paragraph has no effect here. A code
    // tag that is still open at the end masks everything after it up to the end of the holder.
    void walk_node(const SyntaxNode& holder) {
        stack_.clear();
        code_open_ = 0;
        for (const SyntaxNode& child : holder.children) walk(child);
        if (code_open_ > 0) set(code_from_, end_of(holder), true);
    }

  private:
    void set(std::size_t from, std::size_t to, bool value) {
        for (std::size_t i = from; i < to && i < flags_.size(); ++i) flags_[i] = value;
    }

    std::size_t code_count() const {
        return static_cast<std::size_t>(std::count_if(stack_.begin(), stack_.end(), is_code_kind));
    }

    // Ends the innermost open tag of that name and those opened after it, then puts back the later
    // ones that is_reopened_tag accepts. With b, code, i open, closing code leaves b, and i if it
    // reopens. A closing tag that matches nothing is ignored.
    void close(std::string_view name) {
        auto it = std::find(stack_.rbegin(), stack_.rend(), name);
        if (it == stack_.rend()) return;
        const std::size_t at = static_cast<std::size_t>(stack_.rend() - it) - 1;
        std::vector<std::string> later(stack_.begin() + static_cast<std::ptrdiff_t>(at) + 1, stack_.end());
        stack_.resize(at);
        for (std::string& n : later)
            if (tree::is_reopened_tag(n)) stack_.push_back(std::move(n));
    }

    void html(const SyntaxNode& node) {
        set(start_of(node), end_of(node), true);
        const std::optional<tree::Tag> tag = tree::parse_tag(node.value);
        if (!tag || !styles_text(tag->name)) return;
        const std::size_t before = code_count();
        if (tag->closing) {
            close(tag->name);
        } else {
            if (tag->name == "a") close("a");
            stack_.push_back(tag->name);
        }
        const std::size_t after = code_count();
        // Only the outermost code tag starts and ends a masked stretch. In "<code>\(x\)</code>" it
        // starts at byte 6 and ends at 11, where the closing tag begins.
        if (before == 0 && after > 0) code_from_ = end_of(node);
        if (before > 0 && after == 0) set(code_from_, start_of(node), true);
        code_open_ = after;
    }

    void walk(const SyntaxNode& node) {
        switch (node.kind) {
            case NodeKind::Html:
                html(node);
                return;
            case NodeKind::InlineCode:
            case NodeKind::InlineMath:
            case NodeKind::FootnoteReference:
            case NodeKind::Image:
            case NodeKind::ImageReference:
                set(start_of(node), end_of(node), true);
                return;
            case NodeKind::Link:
            case NodeKind::LinkReference: {
                // The order matters: mask the whole link, clear its text, then let the walk below
                // mask literals inside that text again. In "[a](b)" only byte 1 ends up
                // searchable. A link that does not start with a bracket, such as a bare address,
                // stays masked whole.
                const std::size_t s = start_of(node);
                set(s, end_of(node), true);
                // The link text is searched, its destination is not.
                if (!node.children.empty() && s < flags_.size() && source_[s] == '[')
                    set(s + 1, end_of(node.children.back()), false);
                break;
            }
            default:
                break;
        }
        for (const SyntaxNode& child : node.children) walk(child);
    }

    std::vector<bool>& flags_;
    std::string_view source_;
    std::vector<std::string> stack_;
    std::size_t code_open_ = 0;
    std::size_t code_from_ = 0;
};

bool holds_inlines(const SyntaxNode& node) {
    return node.kind == NodeKind::Paragraph || node.kind == NodeKind::Heading ||
           node.kind == NodeKind::TableCell;
}

void inline_holders(const SyntaxNode& node, std::vector<const SyntaxNode*>& out) {
    if (holds_inlines(node)) out.push_back(&node);
    for (const SyntaxNode& child : node.children) inline_holders(child, out);
}

// Scans one holder, whose mask must be complete by then. A masked byte drops an open formula, so
// none runs across code. Dollars are noted for replacement. For "\(x\)" at byte 0 the span is {0,
// 2, 3, 5}.
void search(std::string_view text, const std::vector<bool>& flags, std::size_t from, std::size_t to,
            std::vector<TexSpan>& spans, std::vector<std::size_t>& dollars) {
    bool open = false;
    std::size_t opener = 0;
    char closer = 0;
    for (std::size_t i = from; i < to;) {
        if (flags[i]) {
            open = false;
            ++i;
            continue;
        }
        const char c = text[i];
        if (c == '$') {
            dollars.push_back(i);
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= to) {
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (!open && (next == '(' || next == '[')) {
            open = true;
            opener = i;
            closer = next == '(' ? ')' : ']';
        } else if (open && next == closer && !flags[i + 1]) {
            open = false;
            bool blank = true;
            for (std::size_t k = opener + 2; k < i; ++k)
                if (!is_tex_space(text[k])) blank = false;
            // A blank formula such as "\( \)" is left as escaped brackets.
            if (!blank) spans.push_back({opener, opener + 2, i, i + 2});
        }
        // A backslash takes the next byte with it. So in "\\(" the second backslash is escaped and
        // opens no formula, and the dollar of "\$" is not noted.
        i += 2;
    }
}

void restore_math(SyntaxNode& node, const TexProtection& p) {
    const std::size_t s = start_of(node), e = end_of(node);
    // The dollar stands on the first or the second byte of the old delimiter, depending on
    // padding, so both count as a match.
    auto span = std::find_if(p.spans.begin(), p.spans.end(),
                             [&](const TexSpan& t) { return s >= t.open_start && s < t.open_end; });
    if (span == p.spans.end()) return;
    std::string value = node.value;
    const char first = p.text[s == span->open_start ? span->open_start + 1 : span->open_end];
    const char last = p.text[e == span->close_end ? span->close_start : span->close_start - 1];
    // The parser strips one space from each end when both ends have one. This puts them back, and
    // the next lines take off just those that came from the delimiters. "\(x\)" became "$ x $":
    // the value "x" grows to " x " and shrinks to "x" again.
    if (first == ' ' && last == ' ') value = " " + value + " ";
    if (e == span->close_end && !value.empty()) value.pop_back();
    if (s == span->open_start && !value.empty()) value.erase(0, 1);
    std::replace(value.begin(), value.end(), p.placeholder, '$');
    node.value = std::move(value);
    node.start = span->open_start;
    node.end = span->close_end;
}

bool padded(const TexProtection& p, std::size_t at) {
    return std::binary_search(p.pads.begin(), p.pads.end(), at);
}

void restore_node(SyntaxNode& node, const TexProtection& p) {
    if (node.kind == NodeKind::InlineMath) restore_math(node, p);
    if (!node.has_children) return;
    for (SyntaxNode& child : node.children) {
        if (child.kind != NodeKind::Text) continue;
        std::replace(child.value.begin(), child.value.end(), p.placeholder, '$');
        // A pad is a space written outside the dollar, so it ends up in the neighbouring text and
        // has to leave both the value and the position.
        if (padded(p, start_of(child)) && child.value.starts_with(' ')) {
            child.value.erase(0, 1);
            child.start = *child.start + 1;
        }
        if (end_of(child) > 0 && padded(p, end_of(child) - 1) && child.value.ends_with(' ')) {
            child.value.pop_back();
            child.end = *child.end - 1;
        }
    }
    std::erase_if(node.children,
                  [](const SyntaxNode& c) { return c.kind == NodeKind::Text && c.value.empty(); });
    for (SyntaxNode& child : node.children) restore_node(child, p);
}

}  // namespace

TexProtection protect_tex(std::string_view text, const SyntaxParser& parse) {
    TexProtection none;
    none.text = std::string(text);
    std::optional<char> placeholder;
    // The placeholder byte must not occur in the text, or restoring would turn source bytes into
    // dollars.
    for (char b = 1; b <= 8 && !placeholder; ++b)
        if (text.find(b) == std::string_view::npos) placeholder = b;
    const bool opener =
        text.find("\\(") != std::string_view::npos || text.find("\\[") != std::string_view::npos;
    if (!placeholder) {
        if (opener) log::warn(target, "markdown: \\( reads as text; every stand-in byte is used");
        return none;
    }
    if (!opener) return none;

    const SyntaxNode pre = parse(text);
    std::vector<bool> flags(text.size(), false);
    std::vector<const SyntaxNode*> holders;
    inline_holders(pre, holders);
    std::vector<TexSpan> spans;
    std::vector<std::size_t> dollars;
    for (const SyntaxNode* holder : holders) {
        LiteralMask mask(flags, text);
        mask.walk_node(*holder);
    }
    for (const SyntaxNode* holder : holders)
        search(text, flags, start_of(*holder), std::min(end_of(*holder), text.size()), spans, dollars);
    // With no formula found, the text goes back unchanged, so its own dollars keep their usual
    // meaning.
    if (spans.empty()) return none;
    std::sort(spans.begin(), spans.end(),
              [](const TexSpan& a, const TexSpan& b) { return a.open_start < b.open_start; });

    TexProtection p;
    p.placeholder = *placeholder;
    p.text = std::string(text);
    std::string& copy = p.text;
    // The source's own dollars would otherwise pair up with the ones written below.
    for (std::size_t d : dollars) copy[d] = p.placeholder;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const TexSpan& s = spans[k];
        // Catches escaped dollars inside a formula, which search steps over.
        for (std::size_t i = s.open_end; i < s.close_start; ++i)
            if (copy[i] == '$') copy[i] = p.placeholder;
        // A dollar beside another dollar would read as a longer delimiter, so the new one moves to
        // the inner byte and a pad fills the outer one. "\(a\)\(b\)" becomes "$ a$ $ b $", with a
        // pad at byte 4.
        if (s.open_start > 0 && copy[s.open_start - 1] == '$') {
            copy[s.open_start] = ' ';
            copy[s.open_start + 1] = '$';
            p.pads.push_back(s.open_start);
        } else {
            copy[s.open_start] = '$';
            copy[s.open_start + 1] = ' ';
        }
        const bool next_opens_here = k + 1 < spans.size() && spans[k + 1].open_start == s.close_end;
        if (next_opens_here || (s.close_end < copy.size() && copy[s.close_end] == '$')) {
            copy[s.close_start] = '$';
            copy[s.close_start + 1] = ' ';
            p.pads.push_back(s.close_start + 1);
        } else {
            copy[s.close_start] = ' ';
            copy[s.close_start + 1] = '$';
        }
    }
    std::sort(p.pads.begin(), p.pads.end());
    p.spans = std::move(spans);
    return p;
}

void restore_tex(SyntaxNode& tree, const TexProtection& protection) {
    if (protection.spans.empty()) return;
    restore_node(tree, protection);
}

}  // namespace vorn_widgets::documents::markdown
