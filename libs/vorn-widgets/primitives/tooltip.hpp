#pragma once
// Small floating surfaces: the tooltip bubble (at most 16 rem wide, in `tooltip_bg`, rising 4 px as it fades
// in over 120 ms) and the drag ghost drawn under the pointer while an editor tab is dragged.
#include <QWidget>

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

class DragGhost : public QWidget {
  public:
    DragGhost(std::optional<QString> label, std::optional<IconName> icon, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vorn_widgets::primitives
