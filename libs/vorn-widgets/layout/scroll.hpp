#pragma once
// The kit's scrolling container: a body that scrolls on one or both axes, overlay bars that show while the
// content moves or the pointer is over the area and then fade, wheel containment for nested areas, and the
// reveal of a focused item. Offsets are zero or negative (content moved up by d has offset -d); the
// largest offset is the positive distance that can be scrolled.
#include <QPointF>
#include <QScrollArea>
#include <QSizeF>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn_widgets::layout::scroll {

enum class Axes : std::uint8_t { Both = 0, Vertical = 1 };
enum class Axis : std::uint8_t { Vertical = 0, Horizontal = 1 };

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds hold{900};
inline constexpr std::chrono::milliseconds fade{320};
inline constexpr qreal track_thickness = 12, thumb_thickness = 6, track_padding = 3, min_thumb = 24;

// What the area remembers between paints.
struct Activity {
    std::optional<std::chrono::nanoseconds> last_active;
    QPointF offset;
    bool hovered = false;
};

// The bars' opacity at `now`: 1 while hovered, 0 before the first scroll, else full for the hold and then
// a linear fade (1 ms with reduced motion).
float bar_opacity(const Activity& a, std::chrono::nanoseconds now);

// The thumb along a track of viewport length v with largest offset m.
struct Thumb {
    qreal length = 0, travel = 0;
};
Thumb thumb_of(qreal v, qreal m);
// The thumb's start along the track for offset o (o ≤ 0).
qreal thumb_position(qreal o, qreal m, qreal travel);
// The offset a thumb drag gives: the grab point stays under the pointer and the full travel maps to the
// full range; with no travel the offset is 0.
qreal drag_offset(qreal thumb_start, qreal pointer, qreal grab, qreal travel, qreal extent);
// How far to scroll so the item [is, ie] shows in the viewport [vs, ve]: its start to the viewport's start
// when above, its end to the viewport's end when below (never moving its start past the viewport's start).
qreal reveal_delta(qreal vs, qreal ve, qreal is, qreal ie);

// A scrolling body without Qt's own bars (overlay bars, where any, replace them): a wheel that it could turn
// on the wheel's axis stops here even at the end. It is no tab stop itself; a widget inside it that gains
// the keyboard is scrolled into view, once per gain of focus, and logs as `RevealOnFocus` does.
class ScrollBody : public QScrollArea {
  public:
    explicit ScrollBody(bool vertical_only, QWidget* parent = nullptr);
    ~ScrollBody() override;

  protected:
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void reveal_focused(QWidget* item);
    bool vertical_only_;
    QMetaObject::Connection focus_watch_;
};

// Scrolls `area` so `rect` (in the coordinates of its widget) shows along `axis` by `reveal_delta`; whether
// the offset changed.
bool reveal_in(QScrollArea* area, QRectF rect, Axis axis);

// What a bar shows and moves: a viewport over content that scrolls by offsets as above, and how strongly
// the bars show now (0 to 1). The kit's scroll area is one; the document view is another.
class ScrollSource {
  public:
    virtual ~ScrollSource() = default;
    virtual QSizeF viewport_size() const = 0;
    virtual QPointF offset() const = 0;
    virtual QPointF max_offset() const = 0;
    virtual void set_offset(QPointF o) = 0;
    virtual float bar_opacity() const = 0;
};

// The overlay bar of one axis; draws nothing when there is nothing to scroll or it is fully faded. The
// owner places it along the matching edge of the viewport and repaints it when the offset moves.
class Scrollbar : public QWidget {
    Q_OBJECT
  public:
    Scrollbar(std::string_view id, ScrollSource* source, Axis axis, QWidget* parent);
    Axis axis() const { return axis_; }
    float opacity() const;
    // Whether a thumb is drawn (something to scroll, some travel, some opacity).
    bool shown() const;
    QRectF thumb_rect() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    qreal along(QPointF p) const;
    qreal viewport_length() const;
    qreal extent() const;
    qreal offset() const;

    ScrollSource* source_;
    Axis axis_;
    bool thumb_hovered_ = false;
    // The thumb drag: its start along the track and the first pointer offset inside the track.
    std::optional<qreal> drag_start_;
    std::optional<qreal> grab_;
};

class ScrollArea : public QWidget, public ScrollSource {
    Q_OBJECT
  public:
    ScrollArea(std::string_view id, QWidget* content, Axes axes = Axes::Vertical, QWidget* parent = nullptr);
    void set_shadow(bool on);
    // Keeps the bars at full opacity whenever there is something to scroll, for a surface that must show
    // at a glance that it scrolls (a menu taller than its room).
    void set_bars_always(bool on);

    QScrollArea* body() const { return body_; }
    QWidget* content() const { return body_->widget(); }
    Axes axes() const { return axes_; }
    const Activity& activity() const { return activity_; }
    // The current offset (x, y), each zero or negative, and the largest offset (width, height).
    QPointF offset() const override;
    QPointF max_offset() const override;
    void set_offset(QPointF o) override;
    QSizeF viewport_size() const override;
    float bar_opacity() const override;
    // Scrolls so `rect` (in the content's coordinates) shows along `axis`; whether the offset changed.
    bool reveal(QRectF rect, Axis axis);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void offset_moved();
    void place_overlays();
    void repaint_bars();

    Axes axes_;
    QScrollArea* body_;
    Activity activity_;
    bool bars_always_ = false;
    QWidget* shadow_ = nullptr;
    Scrollbar* bar_y_;
    Scrollbar* bar_x_ = nullptr;
};

// Reveals `item` in `area` along `axis` each time it gains focus; logs when that moved the content.
class RevealOnFocus : public QObject {
    Q_OBJECT
  public:
    RevealOnFocus(QWidget* item, QScrollArea* area, Axis axis);
    RevealOnFocus(QWidget* item, ScrollArea* area, Axis axis) : RevealOnFocus(item, area->body(), axis) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* item_;
    QScrollArea* area_;
    Axis axis_;
};

}  // namespace vorn_widgets::layout::scroll
