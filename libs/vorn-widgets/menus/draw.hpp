#pragma once
// What is inside one open menu level: its floating surface and, per entry of the level's rows, a row, a
// line of icon buttons, a divider or a caption line. The level reports pointer moves, hover ends and presses
// of its available rows and buttons to its owner (the menu panel), which drives the open-menu state:
//
//     auto* level = new LevelPanel(rows, 1, wiring);   // the child "panel-1"
//     level->set_mark(Spot{2, 0});                      // the marked row shows `hover`
//
// Lengths: rows and buttons are 24, 28 or 32 px high by density; the surface has 4 px padding, a 200 px
// minimum width, 8 px corners × the radius scale, `overlay` inside a 1 px `border`, and text 12 px × the
// size scale.
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/menus/model.hpp"
#include "vorn-widgets/menus/open.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography {
class KbdCombo;
}
namespace vorn_widgets::layout::scroll {
class ScrollArea;
}

namespace vorn_widgets::menus::draw {

// The row height: 24, 28, 32 px for density 0, 1, 2.
int row_height(theme::Density density);
// The surface's two shadows: (1, 2, 0.04) and (6, 16, 0.08) in the light appearance, (2, 4, 0.30) and
// (8, 24, 0.45) in the dark one.
std::vector<theme::BoxShadow> level_shadows(const theme::Theme& theme);

using menu::Target;

// What the level reports; positions are in window coordinates.
struct Wiring {
    std::function<void(Target, bool opens_submenu, QPointF at)> moved;
    std::function<void(Target)> left;
    std::function<void(Target)> pressed;
};

// One row ("row[i]"): icon slot, label (ending in "…" when too long, matches emphasised), key caption and
// the submenu arrow. No listeners of its own.
class MenuRow : public QWidget {
  public:
    MenuRow(const model::Row& row, std::size_t index, bool marked, QWidget* parent = nullptr);

    void set_marked(bool marked);
    bool marked() const { return marked_; }
    const model::Row& row() const { return row_; }
    // The icon in the slot: "check" for a checked row, "dot" for a selected choice, else the row's own.
    std::optional<primitives::IconName> slot_icon() const;
    theme::Hsla slot_color() const;
    theme::Hsla text_color() const;
    // `hover` while marked and available; none otherwise.
    std::optional<theme::Hsla> background() const;
    // Where the label is drawn and the text it shows there (elided to fit).
    QRectF label_rect() const;
    QString shown_label() const;
    typography::KbdCombo* caption() const { return caption_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    qreal trailing_width() const;
    model::Row row_;
    bool marked_;
    typography::KbdCombo* caption_ = nullptr;
};

// One button of a button line ("button-{row}[column]"): the entry's icon in an equal share of the line,
// bordered; its label is its accessible name and tooltip.
class MenuButton : public QWidget {
  public:
    MenuButton(const model::Row& button, std::size_t row, std::size_t column, bool marked,
               QWidget* parent = nullptr);

    void set_marked(bool marked);
    bool marked() const { return marked_; }
    std::size_t row() const { return row_; }
    std::size_t column() const { return column_; }
    theme::Hsla icon_color() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    model::Row button_;
    std::size_t row_;
    std::size_t column_;
    bool marked_;
};

// The tooltip of a button: its label, then its caption as key caps. The text form (the caption as the
// platform writes it in one line) is the button's description.
QWidget* button_tip(const std::string& label, const std::optional<std::string>& caption);
QString button_tip_text(const std::string& label, const std::optional<std::string>& caption);

// The panel of one level ("panel-{level}", accessible role menu).
class LevelPanel : public QWidget {
  public:
    // `rows`: this level's entries; `leading`, when given, becomes the first child. With `height_limit` the
    // surface is at most that high and its entries scroll, the marked one kept in view.
    LevelPanel(const model::Menu& rows, std::size_t level, Wiring wiring, QWidget* leading = nullptr,
               std::optional<int> height_limit = std::nullopt, QWidget* parent = nullptr);

    std::size_t level() const { return level_; }
    // Moves the mark; rows and buttons repaint.
    void set_mark(std::optional<model::Spot> mark);
    std::optional<model::Spot> mark() const { return mark_; }
    // The widget drawing row `row` (a MenuRow, a button line, a divider or a caption line).
    QWidget* entry(std::size_t row) const { return entries_.at(row); }
    std::size_t entry_count() const { return entries_.size(); }
    // The scrolling body of a height-limited level, else nullptr.
    layout::scroll::ScrollArea* scroll() const { return scroll_; }
    // Window bounds of the surface and of the marked row (zero bounds while unmarked).
    QRectF window_bounds() const;
    QRectF marked_row_bounds() const;
    // Called after each paint, so the owner can record where the level and its marked row now stand.
    void set_on_painted(std::function<void()> fn) { on_painted_ = std::move(fn); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void wire(QWidget* w, Target target, bool opens_submenu);
    std::size_t level_;
    Wiring wiring_;
    std::vector<QWidget*> entries_;
    std::vector<MenuButton*> buttons_;
    std::optional<model::Spot> mark_;
    std::function<void()> on_painted_;
    layout::scroll::ScrollArea* scroll_ = nullptr;
};

}  // namespace vorn_widgets::menus::draw
