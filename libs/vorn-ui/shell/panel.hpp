#pragma once
// A side panel of the shell: it slides open and closed over 200 ms (the kit's motion duration), clips the
// view it shows to the part uncovered so far, and carries a drag handle on its inner edge that resizes it and
// stores the width in the settings store.
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string_view>

#include "vorn-ui/shell/panel_widths.hpp"

namespace vorn_ui::shell::panel {

inline constexpr std::chrono::milliseconds kSlide{200};

// The ease-in-out cubic of the slide.
float slide_ease(float p);

class SidePanel : public QWidget {
  public:
    SidePanel(std::string_view id, PanelSide side, QWidget* parent = nullptr);

    // The frame's state: the view shown (none: closed) at `width`. A change of view or width slides or
    // redraws from where the panel is now.
    void set_state(QWidget* view, float width);
    PanelSide side() const { return side_; }
    // The shown fraction now: 0 closed, 1 open.
    float fraction() const;
    // The view drawn: the one given, or while it slides closed the last one given.
    QWidget* held_view() const { return held_; }
    float full_width() const { return width_; }
    bool animating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    class Edge;
    void tick();
    void lay_out();

    PanelSide side_;
    std::chrono::nanoseconds started_{0};
    float from_ = 0, target_ = 0;
    bool seen_ = false;
    float width_ = 0;
    QPointer<QWidget> held_;
    QWidget* body_;
    Edge* edge_;
    bool ticking_ = false;
};

}  // namespace vorn_ui::shell::panel
