/*
 * Turns markdown text into a document tree through blocking calls to a script engine.
 * parse_markdown replaces bad UTF-8, parse_syntax gets a syntax tree with TeX formulas in it, and
 * build_blocks makes the blocks. Text with a TeX opener is normally parsed twice, first to find
 * the formulas and then as a rewritten copy. parse_markdown_async runs all this on a pool thread
 * and shares its futures through a small cache under one mutex.
 */
#include "vorn-widgets/documents/markdown.hpp"

#include <QString>

#include <list>
#include <mutex>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/documents/markdown/tex.hpp"
#include "vorn-widgets/documents/script_engine.hpp"
#include "vorn-widgets/documents/tree/blocks.hpp"

namespace vorn_widgets::documents::markdown {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::size_t tree_cache_capacity = 32;

}  // namespace

// The parser drops a leading byte-order mark, so it never sees one and every position moves past it.
vorn::Result<SyntaxNode> parse_plain(std::string_view text) {
    const std::size_t shift = text.starts_with(bom) ? bom.size() : 0;
    const std::string_view seen = text.substr(shift);
    QFuture<vorn::Result<std::string>> answer = markdown_engine().call("vornMarkdown", {std::string(seen)});
    answer.waitForFinished();
    if (answer.isCanceled() || answer.resultCount() == 0)
        return std::unexpected(vorn::Error::other("markdown engine: stopped before it answered"));
    vorn::Result<std::string> json = answer.result();
    if (!json) return std::unexpected(json.error());
    // Offsets count from `seen`, so after a byte-order mark the parser's position 0 comes back as
    // byte 3.
    return syntax_from_json(*json, seen, shift);
}

vorn::Result<SyntaxNode> parse_syntax(std::string_view text) {
    std::optional<vorn::Error> failed;
    // protect_tex needs a tree and has no way to pass an error on. A failed parse is kept in
    // `failed` and answered with an empty root, in which no formulas are found.
    auto parse = [&](std::string_view t) {
        vorn::Result<SyntaxNode> tree = parse_plain(t);
        if (tree) return std::move(*tree);
        failed = tree.error();
        return SyntaxNode{NodeKind::Root, "root", 0, t.size(), {}, true};
    };
    const TexProtection protection = protect_tex(text, parse);
    if (failed) return std::unexpected(*failed);
    vorn::Result<SyntaxNode> tree = parse_plain(protection.text);
    if (!tree) return tree;
    restore_tex(*tree, protection);
    return tree;
}

vorn::Result<tree::Blocks> parse_markdown(std::string_view text) {
    // Positions are counted on the UTF-8 the engine sees: text that is not UTF-8 is read with its bad bytes
    // replaced, as the rest of the kit reads it.
    std::string valid;
    const QByteArray round = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    if (std::string_view(round.constData(), static_cast<std::size_t>(round.size())) != text) {
        // A lone 0xFF byte comes back as the three bytes of U+FFFD, which moves later positions by
        // 2. `valid` is declared outside this branch because `text` views it until the blocks are
        // built.
        valid.assign(round.constData(), static_cast<std::size_t>(round.size()));
        text = valid;
    }
    vorn::Result<SyntaxNode> syntax = parse_syntax(text);
    if (!syntax) return std::unexpected(syntax.error());
    return tree::build_blocks(*syntax, text);
}

QFuture<vorn::Result<SharedBlocks>> parse_markdown_async(std::string text) {
    static std::mutex mutex;
    static std::list<std::pair<std::string, QFuture<vorn::Result<SharedBlocks>>>> cache;
    std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first != text) continue;
        // A parse that failed (or was stopped) is not kept: the next ask parses again.
        if (const auto& kept = it->second; kept.isFinished() && (kept.resultCount() == 0 || !kept.result())) {
            cache.erase(it);
            break;
        }
        // Reached for a running parse as well, so callers with the same text wait on one future.
        // Moving the entry to the front keeps the least recently asked at the back.
        cache.splice(cache.begin(), cache, it);
        return cache.front().second;
    }
    // The task holds its own copy of the text, because the original is moved into the cache below
    // while the task may already run.
    QFuture<vorn::Result<SharedBlocks>> future =
        vorn_qt::spawn(vorn_qt::general_pool(), [text]() -> vorn::Result<SharedBlocks> {
            vorn::Result<tree::Blocks> blocks = parse_markdown(text);
            if (!blocks) return std::unexpected(blocks.error());
            return std::make_shared<const tree::Blocks>(std::move(*blocks));
        }).future();
    cache.emplace_front(std::move(text), future);
    if (cache.size() > tree_cache_capacity) cache.pop_back();
    return future;
}

}  // namespace vorn_widgets::documents::markdown
