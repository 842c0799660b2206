#pragma once
// The state of one open menu: where it stands, which levels (the root and the submenus opened from it) are
// showing, which spot of each level carries the keyboard mark, the pointer hover waiting for a delay and
// the focus to hand back on closing. It never stores rows: every operation is given the root `Menu` of the
// moment and finds deeper levels by following the marks, so the app may rebuild its menus at any time.
//
//     Open open("doc-menu");
//     auto dismiss = [&] { open.close(); };               // the host's close-the-whole-menu callback
//     open.open(rows, At{{x, y}}, /*by_keyboard=*/false);
//     open.key(rows, "down", dismiss, window);            // marks the first available row
//     open.key(rows, "enter", dismiss, window);           // closes, then runs the row's handler
//
// The host keeps one `Open` for its menu and redraws when `changed` is emitted.
#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorn-widgets/menus/model.hpp"

class QWidget;

namespace vorn_widgets::menus::menu {

using model::Menu;
using model::Spot;

// Window-coordinate bounds in logical pixels; all zero means "not painted yet".
struct Bounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const Bounds&) const = default;
    bool is_zero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
};

struct Point {
    float x = 0;
    float y = 0;

    bool operator==(const Point&) const = default;
};

// The root panel opens against `Open::anchor` (a menu-bar title).
struct Anchored {
    bool operator==(const Anchored&) const = default;
};
// The root panel opens at this window position (a context menu at the pointer).
struct At {
    Point point;
    bool operator==(const At&) const = default;
};
using Place = std::variant<Anchored, At>;

// One open level.
struct Level {
    std::optional<Spot> mark;  // column 0 unless the marked entry is a button row
    std::string marked_label;  // the label when marked; empty without a mark
    Bounds row_bounds;         // where the marked row was last painted
    Bounds panel_bounds;       // where this level's panel was last painted

    bool operator==(const Level&) const = default;
};

// A spot of an open level, as the pointer reports it.
struct Target {
    std::size_t level = 0;
    std::size_t row = 0;
    std::size_t column = 0;

    bool operator==(const Target&) const = default;
};

// Closes the whole menu (the host builds it: it logs and calls `Open::close`).
using Dismiss = std::function<void()>;

// The rows shown at `level` when the marks of the levels below it lead there: the root for level 0, else the
// submenu of the spot marked one level down. nullptr when the path is broken (a level without a mark, a
// marked spot that no longer exists or is not a submenu row, or `level` past the open levels).
const Menu* rows_at(const Menu& root, const std::vector<Level>& levels, std::size_t level);

class Open : public QObject {
    Q_OBJECT
  public:
    explicit Open(QObject* parent = nullptr);
    ~Open() override;

    bool is_open() const { return place_.has_value(); }
    const std::optional<Place>& place() const { return place_; }
    const std::vector<Level>& levels() const { return levels_; }
    const std::optional<Target>& hover() const { return hover_; }
    const std::optional<Point>& aim_origin() const { return aim_origin_; }
    const Bounds& anchor() const { return anchor_; }
    const Bounds& seen_anchor() const { return seen_anchor_; }
    bool has_hand_back() const { return static_cast<bool>(hand_back_); }

    // Opens at `place` with one level, marked at its first available spot when `by_keyboard`; clears the
    // pointer fields and cancels a waiting timer.
    void open(const Menu& rows, Place place, bool by_keyboard);
    // Closes every level, then hands the keyboard focus back when a hand-back was stored.
    void close();
    // Stores the bounds the anchored root panel stands against; equal bounds change nothing.
    void set_anchor(Bounds bounds);
    // The focus hand-back of the takeover that moved focus into the menu; `close` runs it once.
    void set_hand_back(std::function<void()> hand_back) { hand_back_ = std::move(hand_back); }

    // Whether the mark of the deepest level sits on a button row (and the path to it is whole).
    bool button_row_marked(const Menu& rows) const;
    // Marks (row, column) of `level`, closing the levels above it; with `open_submenu` a submenu row's
    // submenu opens as a new unmarked level. Stale levels and spots are ignored.
    void mark(const Menu& rows, std::size_t level, std::size_t row, std::size_t column, bool open_submenu);
    // One key by its key-map name ("up", "down", "left", "right", "enter", "space", "escape"); whether the
    // menu used it. `window` is handed to the handler of a chosen row.
    bool key(const Menu& rows, std::string_view key, const Dismiss& dismiss, QWidget* window);
    // Chooses a spot: a submenu row opens its submenu with the first spot marked; any other row closes the
    // menu through `dismiss` and then runs its handler.
    void press(const Menu& rows, std::size_t level, std::size_t row, std::size_t column,
               const Dismiss& dismiss, QWidget* window);
    // The pointer left the spot: when it is the hovered one, forgets the hover and cancels its timer.
    void unhover(std::size_t level, std::size_t row, std::size_t column);

    // Painted bounds of a level's marked row and panel, and of the host; whether they changed. No notify.
    bool record_row_bounds(std::size_t level, Bounds bounds);
    bool record_panel_bounds(std::size_t level, Bounds bounds);
    // Compares with `seen_anchor`; with `commit` the bounds also become the anchor.
    bool record_host_bounds(Bounds bounds, bool commit);

    // Drops marks whose rows changed under the open menu (gone, renamed, now unavailable) and the levels
    // above them; logs "menu {id}: rows changed while open" when anything changed. No notify.
    void revalidate(const Menu& rows, std::string_view menu_id);

    // The pointer fields, written by the pointer aim.
    void set_hover(std::optional<Target> target) { hover_ = target; }
    void set_aim_origin(std::optional<Point> point) { aim_origin_ = point; }
    // Starts the one waiting timer: `fn` runs after `delay` on the clock unless the timer was replaced or
    // cancelled before. Starting another replaces (and so cancels) this one.
    void start_hover_timer(std::chrono::nanoseconds delay, std::function<void()> fn);
    void cancel_hover_timer() { hover_timer_.reset(); }
    bool hover_timer_pending() const { return static_cast<bool>(hover_timer_); }

  Q_SIGNALS:
    // The state changed; the host redraws.
    void changed();

  private:
    void notify() { Q_EMIT changed(); }
    // The marked spot opens its submenu with the submenu's first spot marked.
    void open_marked_submenu(const Menu& rows, std::size_t level, std::size_t row, std::size_t column);

    std::optional<Place> place_;
    std::vector<Level> levels_;
    std::optional<Target> hover_;
    std::shared_ptr<const bool> hover_timer_;  // the timer's callback runs only while this lives
    std::optional<Point> aim_origin_;
    Bounds seen_anchor_;
    Bounds anchor_;
    std::function<void()> hand_back_;
};

}  // namespace vorn_widgets::menus::menu
