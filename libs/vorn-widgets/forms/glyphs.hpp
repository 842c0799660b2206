#pragma once
// The emoji picker: the glyph finder over the emoji catalogue. With an empty search it shows the nine groups
// under their headings; a search keeps the emoji whose name (lower-cased) or one of whose shortcodes contains
// the query, in one section. Skin-tone variants are never offered. A pick hands the emoji's text to the
// owner, which decides what follows (the picker neither closes nor remembers).
//
//     auto* picker = new EmojiPicker("reactions-all");
//     picker->on_pick([](const QString& emoji) { ... });
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/forms/picks.hpp"

namespace vorn_widgets::forms::glyphs {

// The catalogue entries shown for a normalised query, in catalogue order.
std::vector<std::size_t> emoji_matches(const QString& query);
// The cell side by density: 1.75, 2 or 2.25 rem.
float emoji_cell_size();

class EmojiPicker : public QWidget {
    Q_OBJECT
  public:
    using OnPick = std::function<void(const QString& emoji)>;

    explicit EmojiPicker(std::string_view id, QWidget* parent = nullptr);
    // The emoji to mark as the current one; none marks nothing.
    EmojiPicker& selected(std::optional<QString> emoji);
    EmojiPicker& on_pick(OnPick handler);

    picks::GlyphFinder* finder() const { return finder_; }
    // The catalogue indices of the glyphs shown now.
    const std::vector<std::size_t>& matches() const { return matches_; }

  private:
    void rebuild();

    picks::GlyphFinder* finder_;
    std::optional<QString> selected_;
    OnPick on_pick_;
    std::vector<std::size_t> matches_;
};

}  // namespace vorn_widgets::forms::glyphs
