#pragma once
// The row of emoji reactions under a comment: one pill per emoji with its count, highlighted when the
// current user is among the reactors, and, when the owner takes toggles, a button that opens a picker of six
// quick emoji and the full emoji picker:
//
//     auto* row = new Reactions("reactions-0", comment.reactions, card);
//     row->on_toggle([this](const QString& emoji) { toggle_mine(0, emoji); });   // then a new row
//
// The row changes nothing itself: a click on a pill ("reactions: toggle {emoji}" in the log) or a pick only
// reports the emoji; adding or removing the user's reaction is the owner's decision.
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/overlays/popover.hpp"

namespace vorn_widgets::collab::reactions {

struct Reaction {
    QString emoji;  // as picked, variation selector included ("❤️")
    std::uint64_t count = 0;
    bool mine = false;
};

using EmojiHandler = std::function<void(const QString& emoji)>;

// 👍 ❤️ 🎉 😄 👀 🙏
extern const std::array<QString, 6> quick_set;

// One reaction, the child "reaction-{emoji}".
class ReactionChip : public buttons::Pressable {
    Q_OBJECT
  public:
    ReactionChip(Reaction reaction, QWidget* parent);
    const Reaction& reaction() const { return reaction_; }
    QString count_text() const { return QString::number(reaction_.count); }
    QSize sizeHint() const override;
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Reaction reaction_;
};

// The add button ("add" under a row): a ghost "smile-plus" popover whose panel holds the quick set
// ("quick-{emoji}") and the full picker ("all"). A pick does not close the popover.
class ReactionPicker : public overlays::Popover {
  public:
    ReactionPicker(std::string_view id, EmojiHandler pick, QWidget* parent = nullptr);
};

class Reactions : public QWidget {
  public:
    Reactions(std::string_view id, std::vector<Reaction> reactions, QWidget* parent = nullptr);
    // With a handler the pills take clicks and the add button shows; without one the row only shows.
    void on_toggle(EmojiHandler handler);

    ReactionChip* chip(std::size_t index) const { return chips_.at(index); }
    std::size_t chip_count() const { return chips_.size(); }
    ReactionPicker* picker() const { return picker_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    // Lays the pills and the add button out in lines of `width`; the height taken.
    int place(int width, bool apply) const;
    std::vector<QWidget*> items() const;

    std::vector<ReactionChip*> chips_;
    ReactionPicker* picker_ = nullptr;
    EmojiHandler toggle_;
};

}  // namespace vorn_widgets::collab::reactions
