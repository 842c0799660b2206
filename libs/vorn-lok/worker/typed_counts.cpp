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

// Steps of typing alone: the engine's autocorrection changes the typed word in its paragraph.
bool is_typing(const events::UndoAction& step) {
    return step.comment.starts_with("Typing") || step.comment.starts_with("Delete") ||
           step.comment.starts_with("AutoCorrect");
}

}  // namespace

bool moved_by_typing(const std::vector<events::UndoAction>& before,
                     const std::vector<events::UndoAction>& after, bool can_redo) {
    // A list that shrank lost steps to an undo.
    if (can_redo || after.empty() || after.size() < before.size()) return false;
    std::span<const events::UndoAction> now(after);
    std::span<const events::UndoAction> old(before);
    // The `fresh` newest steps are all typing, and below them the list is the earlier one, whose oldest
    // steps may have dropped off the end; with `grown`, the last fresh step is the earlier newest one
    // that typing went on in.
    auto below = [&](std::size_t fresh, bool grown) {
        if (grown && (old.empty() || !is_typing(old.front()))) return false;
        auto rest = now.subspan(fresh);
        auto kept = old.subspan(grown ? 1 : 0);
        return rest.size() <= kept.size() && kept.size() - rest.size() <= fresh &&
               std::equal(rest.begin(), rest.end(), kept.begin());
    };
    for (std::size_t fresh = 1; fresh <= now.size() && is_typing(now[fresh - 1]); ++fresh)
        if (below(fresh, false) || below(fresh, true)) return true;
    return false;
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
