#pragma once
// The widget that shows a document view: it carries the view's key context "LokView", focus, pointer and
// input-method input, and paints each frame. A paint applies a changed window scale (the tile cache is
// emptied), sends the engine its colour scheme once in the view's life, lays out the frame (prepaint) and
// draws pages, tiles and overlays. Tiles are drawn one to one in device pixels, each snapped to the pixel
// grid so neighbours meet without a seam. While tiles are on their way a frame is drawn at most once per
// `kTileFrame` after one that drew tiles; a request with no tile in flight is drawn at once. A frame that
// would show visible tiles' places empty while those tiles are on their way (a scroll, a page down, a jump,
// a zoom) keeps the last frame on screen instead until they have all come, for at most `kHoldFrame`, so
// that the new view appears whole. A frame draws only what changed since the last one: the tiles that came
// and the overlays that moved.
//
//   auto* view = new LokView(handle, info, lock, clipboard);
//   auto* element = new ViewElement(view, tab);   // shows it; keys go to it while it has focus
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-lok/view/geometry.hpp"
#include "vorn-lok/view/prepaint.hpp"

class QTimer;

namespace vorn_lok::view {

class LokView;
class FormulaHints;
class ViewScrollBars;

inline constexpr std::string_view kColorScheme = "COLOR_SCHEME_VORN_LIGHT";
// One frame of a 60 Hz screen: a frame per arriving tile of a viewport's burst would take the processor that
// the worker paints the next tiles with, and would show no more than the screen does.
inline constexpr std::chrono::milliseconds kTileFrame{16};
// How long the last whole frame may stay up while the tiles of the new one are painted.
inline constexpr std::chrono::milliseconds kHoldFrame{150};

// What the paint step draws with, fixed for one frame.
struct ViewPaintStyle {
    QColor page;                // white whatever the theme
    QColor selection;           // the palette's "selection"
    QColor focus;               // text cursor, cell cursor, graphic frame and handle borders, border guide
    QColor handle_fill;         // the palette's "bg"
    QColor background;          // the palette's "sunken", around and between the pages
    float cursor_width = 1.5f;  // 0.09375 rem
    bool focused = false;       // the text cursor shows only with keyboard focus
};

// Draws a plan into a painter whose coordinates are the window's less `origin`; how many tile images it
// drew. `drawn` is called after each.
int paint_plan(QPainter& painter, QPointF origin, qreal device_ratio, const PaintPlan& plan,
               const ViewPaintStyle& style, const std::function<void(const TileDraw&)>& drawn);

// Where two plans differ, as window rectangles: tiles whose image or place changed, and each overlay that
// moved, where it was and where it is. None when the pages or the visible area moved: all of it differs.
std::optional<std::vector<ViewRect>> plan_damage(const PaintPlan& before, const PaintPlan& after);

class ViewElement : public QWidget {
    Q_OBJECT

  public:
    explicit ViewElement(LokView* view, QWidget* parent = nullptr);
    LokView* view() const { return view_; }
    // The last frame's plan (tests read what was drawn); while a frame is held, the one still shown.
    const PaintPlan& last_plan() const { return plan_; }
    ViewScrollBars& scroll_bars() const { return *bars_; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // Tab and Shift+Tab belong to the document (its field actions), never to the focus chain.
    bool focusNextPrevChild(bool next) override;

  private:
    // The view's rectangle in the window: the space of the view's viewport and pointer positions.
    QPointF origin() const;
    ViewPoint window_point(QPointF local) const;
    void render_frame();
    // The frame's plan: prepaint, unless the last frame is held (hold_for).
    PaintPlan lay_out(ViewRect bounds, std::chrono::steady_clock::time_point now);
    // What a frame of `next` has to draw again, with what earlier frames left to draw, in the element's
    // coordinates.
    QRegion damage_for(const PaintPlan& next) const;
    // A frame that draws only what changed since the last one. While visible tiles that an edit made stale
    // are on their way, it waits for them as long as one frame, so that the caret and the letter typed show
    // in the same frame.
    void frame();
    ViewRect bounds() const;
    void press(QMouseEvent* event);
    int click_count(Qt::MouseButton button, QPointF at);
    void follow_pointer_shape();
    void show_hints();
    // A frame now, or at the end of the frame while tiles are in flight after a frame that drew tiles.
    void schedule_frame();
    // How much longer a frame waits for the visible tiles on their way whose changed pixels it would show
    // stale; zero when none are.
    std::chrono::steady_clock::duration stale_wait(std::chrono::steady_clock::time_point now);
    // A frame at the latest after `wait`.
    void frame_within(std::chrono::milliseconds wait);
    // Whether `next` leaves out visible tiles, all on their way, while the last frame, of the same place and
    // size, may stay up a little longer.
    bool hold_for(const PaintPlan& next, ViewRect bounds, std::chrono::steady_clock::time_point now);

    QPointer<LokView> view_;
    PaintPlan plan_;
    // What the last paint could not draw of the changes it found: outside its region, asked for again.
    QRegion undrawn_;
    FormulaHints* hints_ = nullptr;
    ViewScrollBars* bars_ = nullptr;
    QTimer* frame_timer_ = nullptr;
    bool frame_posted_ = false;
    std::chrono::steady_clock::time_point tiles_drawn_at_{};
    ViewRect plan_bounds_;
    std::optional<std::chrono::steady_clock::time_point> held_since_;
    std::optional<std::chrono::steady_clock::time_point> stale_since_;
    // Multiple clicks, counted with the platform's double-click interval and distance.
    std::chrono::nanoseconds last_press_{0};
    QPointF last_press_at_;
    Qt::MouseButton last_button_ = Qt::NoButton;
    int clicks_ = 0;
};

}  // namespace vorn_lok::view
