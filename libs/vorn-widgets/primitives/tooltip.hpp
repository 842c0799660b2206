#pragma once
// Small floating surfaces: the tooltip bubble (at most 16 rem wide, in `tooltip_bg`, rising 4 px as it fades
// in over 120 ms) and the drag ghost drawn under the pointer while an editor tab is dragged.
#include <QWidget>

#include <functional>
#include <optional>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::primitives {

class Tooltip : public QWidget {
  public:
    // Takes `content` (made by the caller) as the bubble's only child.
    explicit Tooltip(QWidget* content, QWidget* parent = nullptr);
    float entry() const { return entry_.value(); }

    static constexpr int max_width = 256;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    QWidget* bubble_;
    bool shown_ = false;
    motion::Animation entry_;
};

// A tooltip's text content in `tooltip_fg` at 12 px.
QWidget* tooltip_text(const QString& text);

// The hover tip of a control: after the platform's hover delay the kit's bubble with `text` shows below
// the control, raised above the window's content; leaving, pressing or hiding the control takes it away.
// The text is also the control's tool tip property (its accessible description); an empty text shows none.
// Call again to change the text.
void attach_tooltip(QWidget* control, const QString& text);
// The same with a bubble whose content `make` builds each time it shows (`text` stays the description).
void attach_tooltip(QWidget* control, const QString& text, std::function<QWidget*()> make);
// For a control that shows a tip per part of itself (a cell of a grid): the bubble with `text` below
// `area` (in the control's coordinates) now, and its removal.
void show_tooltip(QWidget* control, const QRect& area, const QString& text);
// The bubble with `content` (taken over) below `area`.
void show_tooltip(QWidget* control, const QRect& area, QWidget* content);
void hide_tooltip();

class DragGhost : public QWidget {
  public:
    DragGhost(std::optional<QString> label, std::optional<IconName> icon, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vorn_widgets::primitives
