#include "vorn-lok/worker/typed_counts.hpp"

#include <algorithm>
#include <span>

namespace vorn_lok::worker {

namespace {

std::vector<std::string_view> paragraphs(std::string_view plain) {
    std::vector<std::string_view> out;
    while (true) {
        std::size_t end = plain.find('\r');
        out.push_back(plain.substr(0, end));
        if (end == std::string_view::npos) return out;
        plain.remove_prefix(end + 1);
    }
}

bool is_typing(const events::UndoAction& step) {
    return step.comment.starts_with("Typing") || step.comment.starts_with("Delete");
}

}  // namespace

bool moved_by_typing(const std::vector<events::UndoAction>& before,
                     const std::vector<events::UndoAction>& after, bool can_redo) {
    if (can_redo || after.empty() || !is_typing(after.front())) return false;
    std::span<const events::UndoAction> rest = std::span(after).subspan(1);
    // The newest step grew in place (typing goes on in one step)...
    bool grown = rest.size() + 1 == before.size() && is_typing(before.front()) &&
                 std::equal(rest.begin(), rest.end(), before.begin() + 1);
    // ...or was added on top of the earlier list, whose oldest step may then have dropped off.
    bool added = rest.size() <= before.size() && before.size() - rest.size() <= 1 &&
                 std::equal(rest.begin(), rest.end(), before.begin());
    return grown || added;
}

std::optional<TextCounts> counts_after_typing(const TextCounts& before, std::string_view old_plain,
                                              std::string_view new_plain) {
    auto old_lines = paragraphs(old_plain);
    auto new_lines = paragraphs(new_plain);
    if (old_lines.size() != new_lines.size()) return std::nullopt;
    TextCounts removed;
    TextCounts added;
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        if (old_lines[i] == new_lines[i]) continue;
        removed += count_paragraph(old_lines[i]);
        added += count_paragraph(new_lines[i]);
    }
    if (removed.words > before.words + added.words ||
        removed.characters > before.characters + added.characters)
        return std::nullopt;
    return TextCounts{before.words + added.words - removed.words,
                      before.characters + added.characters - removed.characters};
}

}  // namespace vorn_lok::worker
