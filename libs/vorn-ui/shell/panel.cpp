/*
 * Slides a panel by changing its width hint over time and letting the parent layout follow.
 * set_state records where a slide starts, where it ends and when it began; fraction derives the
 * position from the clock, and tick lays the panel out again about every 16 ms until the slide
 * ends. A drag on the edge does not resize the panel directly: it writes the width to the
 * settings, and the new width comes back through set_state.
 */
#include "vorn-ui/shell/panel.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/settings/panels.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::shell::panel {

namespace {

const vorn_widgets::theme::Palette& pal() { return vorn_widgets::theme::Theme::global().palette; }

// The floor keeps the division in fraction defined when the motion duration is zero. With no time
// elapsed either, epsilon over epsilon gives 1, so the panel is at its target at once.
float seconds_of(std::chrono::nanoseconds d) {
    return std::max(std::chrono::duration<float>(d).count(), std::numeric_limits<float>::epsilon());
}

// The body: the view at the panel's full width, with a 1 px line on its inner side.
class Body : public QWidget {
  public:
    Body(PanelSide side, QWidget* parent) : QWidget(parent), side_(side) {
        auto* column = new QVBoxLayout(this);
        // The 1 px margin keeps the view off the column where paintEvent draws the border; a child
        // would otherwise cover it.
        column->setContentsMargins(side == PanelSide::Left ? 0 : 1, 0, side == PanelSide::Left ? 1 : 0, 0);
        column->setSpacing(0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), pal().bg.qcolor());
        const int x = side_ == PanelSide::Left ? width() - 1 : 0;
        p.fillRect(QRect(x, 0, 1, height()), pal().border.qcolor());
    }

  private:
    PanelSide side_;
};

}  // namespace

float slide_ease(float p) {
    if (p < 0.5f) return 4 * p * p * p;
    const float q = 2 - 2 * p;
    return 1 - q * q * q / 2;
}

// The drag handle: 0.375 rem wide along the inner side, the resize pointer, a 1 px line that takes the focus
// colour while hovered.
class SidePanel::Edge : public QWidget {
  public:
    explicit Edge(SidePanel* panel) : QWidget(panel), panel_(panel) {
        vorn_qt::ids::set_id(this, "edge");
        setCursor(Qt::SizeHorCursor);
        setAttribute(Qt::WA_Hover);
    }
    bool hovered = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(width() / 2, 0, 1, height()), hovered ? pal().focus.qcolor() : Qt::transparent);
    }
    void enterEvent(QEnterEvent*) override {
        hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The drag starts from the full width, not from the part shown, which is smaller during a
        // slide.
        start_width_ = panel_->width_;
        start_x_.reset();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        // Global coordinates, because the handle moves with the panel it resizes and a local x
        // would shift under the pointer.
        const float x = static_cast<float>(e->globalPosition().x());
        if (!start_x_) start_x_ = x;  // the first move is the drag's origin
        const float window_width = static_cast<float>(panel_->window()->width());
        // Computed from the drag's start on each move, so clamped moves add up no error. A left
        // panel at 220 with origin 500 and the pointer at 540 becomes 260, if the window allows
        // it.
        const float w = dragged_width(panel_->side_, start_width_, *start_x_, x, window_width);
        settings::panels::set_panel_width(
            panel_->side_ == PanelSide::Left ? settings::panels::Side::Left : settings::panels::Side::Right,
            w);
    }

  private:
    SidePanel* panel_;
    float start_width_ = 0;
    std::optional<float> start_x_;
};

SidePanel::SidePanel(std::string_view id, PanelSide side, QWidget* parent)
    : QWidget(parent), side_(side), body_(new Body(side, this)), edge_(new Edge(this)) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    hide();
}

// May be called again with the same state: an unchanged target leaves a running slide alone, and
// only the width and layout are refreshed.
void SidePanel::set_state(QWidget* view, float width) {
    const float target = view ? 1.0f : 0.0f;
    const auto now = vorn_qt::clock().now();
    if (!seen_ || !window()->isVisible()) {
        // A panel present from the first frame does not slide.
        seen_ = true;
        from_ = target_ = target;
        started_ = now;
    } else if (target != target_) {
        // Must come before the next two assignments, since fraction reads all three fields. A
        // panel turned round while 0.8 open starts its new slide at 0.8.
        from_ = fraction();
        target_ = target;
        started_ = now;
    }
    // A null view keeps the held one, so that it stays drawn while the panel closes. A replaced
    // view is hidden, not deleted.
    if (view && view != held_) {
        if (held_) held_->hide();
        held_ = view;
        body_->layout()->addWidget(view);
        view->show();
    }
    width_ = width;
    tick();
}

bool SidePanel::animating() const {
    return from_ != target_ && vorn_qt::clock().now() - started_ < vorn_widgets::motion::duration(kSlide);
}

float SidePanel::fraction() const {
    const auto length = vorn_widgets::motion::duration(kSlide);
    const float p = std::min(1.0f, seconds_of(vorn_qt::clock().now() - started_) / seconds_of(length));
    return from_ + (target_ - from_) * slide_ease(p);
}

void SidePanel::tick() {
    ticking_ = false;
    // The view is let go only after the closing slide has ended, and before lay_out, which hides
    // the panel when nothing is held.
    if (!animating() && target_ == 0 && held_) {
        held_->hide();
        held_ = nullptr;
    }
    lay_out();
    if (animating() && !ticking_) {
        ticking_ = true;
        vorn_qt::clock().after(std::chrono::milliseconds(16), this, [this] { tick(); });
    }
}

void SidePanel::lay_out() {
    setVisible(held_ != nullptr);
    updateGeometry();
    // Called directly because width_ can change while the widget's own size does not, and the body
    // must still be placed. The event argument is not read, so null is fine.
    resizeEvent(nullptr);
}

QSize SidePanel::sizeHint() const {
    if (!held_) return {0, 0};
    // With the fixed horizontal policy this is the panel's actual width: 0.0625 of 220 is 13.75,
    // rounded to 14.
    return {static_cast<int>(std::lround(fraction() * width_)), 0};
}

void SidePanel::resizeEvent(QResizeEvent*) {
    const int full = static_cast<int>(std::lround(width_));
    const int shown = width();
    // The left panel slides in from the window's edge; the right one is uncovered from its left side.
    const int x = side_ == PanelSide::Left ? shown - full : 0;
    // The body keeps its full width and the panel clips it, so the view is not laid out anew at
    // each step. A left panel showing 14 of 220 puts the body at x = -206.
    body_->setGeometry(x, 0, full, height());
    const int handle = static_cast<int>(std::lround(0.375 * 16));
    edge_->setGeometry(side_ == PanelSide::Left ? shown - handle : 0, 0, handle, height());
    // The handle overlaps the body and must lie above it to receive the mouse.
    edge_->raise();
}

}  // namespace vorn_ui::shell::panel
