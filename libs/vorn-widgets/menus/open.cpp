/*
 * Keeps the state of one open menu as a stack of levels, the root first and each open submenu
 * after it, and changes it on marks, keys and presses. No level stores its rows: callers pass the
 * current menu each time, and rows_at finds a level's rows by following the marks above it. Keys
 * act on the deepest level and go through mark or press, which cut or extend the stack and notify
 * listeners. After the app rebuilds its rows, revalidate drops the levels that no longer fit.
 */
#include "vorn-widgets/menus/open.hpp"

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"

namespace vorn_widgets::menus::menu {

namespace {

constexpr std::string_view target = "vorn_widgets::menus::menu";

// The level that opens on `rows` marked at their first available spot, unmarked when none takes the mark.
Level first_spot_level(const Menu& rows) {
    Level level;
    const auto row = model::find_row(rows, std::nullopt, +1);
    if (!row) return level;
    const auto column = model::first_spot(rows, *row);
    // find_row returns only rows for which first_spot has an answer, so this stops the program
    // only if the two queries come to disagree.
    if (!column) vorn::contract_stop(rows[*row].row() ? "a stepped row runs" : "its first spot");
    level.mark = Spot{*row, *column};
    // The label is stored beside the spot so that revalidate can tell whether the same row is
    // still there.
    level.marked_label = model::row_at(rows, *level.mark)->label;
    return level;
}

bool on_button_row(const Menu& rows, const Level& level) {
    // The mark may date from a longer menu, so its row is checked against the current size before
    // indexing.
    return level.mark && level.mark->row < rows.size() && rows[level.mark->row].button_row();
}

}  // namespace

// Level 0 is the root and needs no mark. For level 2, the mark of level 0 must name a submenu row,
// and the mark of level 1 a submenu row inside that. The result is null when a link in this chain
// is broken, and otherwise points into the caller's menu, so it lasts only as long as that does.
const Menu* rows_at(const Menu& root, const std::vector<Level>& levels, std::size_t level) {
    if (level >= levels.size()) return nullptr;
    const Menu* rows = &root;
    for (std::size_t i = 0; i < level; ++i) {
        if (!levels[i].mark) return nullptr;
        const model::Row* row = model::row_at(*rows, *levels[i].mark);
        if (!row || !row->is_submenu()) return nullptr;
        rows = row->submenu();
    }
    return rows;
}

Open::Open(QObject* parent) : QObject(parent) {}

Open::~Open() = default;

void Open::open(const Menu& rows, Place place, bool by_keyboard) {
    place_ = place;
    // Whatever was open is replaced by a single root level; only opening by keyboard marks an
    // entry at once.
    levels_ = {by_keyboard ? first_spot_level(rows) : Level{}};
    hover_.reset();
    aim_origin_.reset();
    hover_timer_.reset();
    notify();
}

void Open::close() {
    place_.reset();
    levels_.clear();
    hover_.reset();
    aim_origin_.reset();
    hover_timer_.reset();
    notify();
    // The callback is taken out of the member before it runs, so it runs once even if it closes
    // the menu again. It comes last, when the state is already that of a closed menu.
    if (auto hand_back = std::exchange(hand_back_, nullptr)) hand_back();
}

void Open::set_anchor(Bounds bounds) {
    if (bounds == anchor_) return;
    anchor_ = bounds;
    notify();
}

bool Open::button_row_marked(const Menu& rows) const {
    if (levels_.empty()) return false;
    const Menu* deepest = rows_at(rows, levels_, levels_.size() - 1);
    return deepest && on_button_row(*deepest, levels_.back());
}

// Marking a spot closes every level deeper than its own. When the spot is a submenu row and
// open_submenu is set, one new unmarked level is opened below it. Stale levels and missing spots
// leave the state unchanged.
void Open::mark(const Menu& rows, std::size_t level, std::size_t row, std::size_t column, bool open_submenu) {
    if (level >= levels_.size()) {
        vorn_platform::logging::debug(target, "menu: level {} closed before its mark", level);
        return;
    }
    const Menu* level_rows = rows_at(rows, levels_, level);
    if (!level_rows) return;
    const model::Row* marked = model::row_at(*level_rows, {row, column});
    if (!marked) return;
    levels_.resize(level + 1);
    Level& at = levels_[level];
    // The recorded bounds belong to the row marked before. Moving between buttons of one line
    // keeps them, since the row is the same.
    if (!at.mark || at.mark->row != row) at.row_bounds = {};
    at.mark = Spot{row, column};
    at.marked_label = marked->label;
    if (marked->is_submenu() && open_submenu) levels_.push_back(Level{});
    notify();
}

// Returns whether the menu used the key, so the caller can act on the others. "left" on the root
// level and "right" on a row without a submenu are left to the caller, unless a button row is
// marked, where both move between its buttons.
bool Open::key(const Menu& rows, std::string_view key, const Dismiss& dismiss, QWidget* window) {
    if (levels_.empty()) return false;
    const std::size_t deepest = levels_.size() - 1;
    const Menu* level_rows = rows_at(rows, levels_, deepest);
    if (!level_rows) return false;
    // A pending hover action is cancelled, so it cannot move the mark after the key has done so.
    hover_timer_.reset();
    // A copy is taken because mark and press change the levels it is read from.
    const std::optional<Spot> marked = levels_.back().mark;

    if (key == "up" || key == "down") {
        if (level_rows->empty()) return true;
        const int step = key == "up" ? -1 : +1;
        const auto found = model::find_row(
            *level_rows, marked ? std::optional<std::size_t>(marked->row) : std::nullopt, step);
        if (found) {
            const auto column = model::first_spot(*level_rows, *found);
            if (!column) vorn::contract_stop("a stepped row runs");
            mark(rows, deepest, *found, *column, false);
        }
        return true;
    }
    if (key == "left" || key == "right") {
        const int step = key == "left" ? -1 : +1;
        if (on_button_row(*level_rows, levels_.back())) {
            const auto column = model::next_spot(*level_rows, marked->row, marked->column, step);
            if (!column) vorn::contract_stop("a row with a button");
            mark(rows, deepest, marked->row, *column, false);
            return true;
        }
        if (step < 0) {
            if (levels_.size() == 1) return false;
            // The parent level keeps its mark on the submenu row, so the same submenu can be
            // opened again with "right".
            levels_.pop_back();
            notify();
            return true;
        }
        const model::Row* row = marked ? model::row_at(*level_rows, *marked) : nullptr;
        if (!row || !row->is_submenu()) return false;
        press(rows, deepest, marked->row, marked->column, dismiss, window);
        return true;
    }
    if (key == "enter" || key == "space") {
        if (!marked) return false;
        press(rows, deepest, marked->row, marked->column, dismiss, window);
        return true;
    }
    if (key == "escape") {
        // Escape leaves one level at a time; only on the root level does it dismiss the whole
        // menu.
        if (levels_.size() == 1) {
            dismiss();
        } else {
            levels_.pop_back();
            notify();
        }
        return true;
    }
    return false;
}

void Open::press(const Menu& rows, std::size_t level, std::size_t row, std::size_t column,
                 const Dismiss& dismiss, QWidget* window) {
    const Menu* level_rows = rows_at(rows, levels_, level);
    const model::Row* chosen = level_rows ? model::row_at(*level_rows, {row, column}) : nullptr;
    if (!chosen) {
        vorn_platform::logging::debug(
            target, "menu: a press from an older frame found row {}:{} of level {} gone", row, column, level);
        return;
    }
    // Returning before the timer is reset means a press on a dimmed row changes nothing and keeps
    // the menu open.
    if (chosen->unavailable) return;
    hover_timer_.reset();
    if (!chosen->is_submenu()) {
        vorn_platform::logging::info(target, "menu: {}", chosen->label);
        // Closing first hands the focus back, so the handler runs where the user was before the menu.
        const model::Handler handler = chosen->handler;
        dismiss();
        if (handler) (*handler)(window);
        return;
    }
    // The submenu opens with its first available spot marked. mark is told not to open it, as that
    // would add an unmarked level of its own before this one.
    Level submenu = first_spot_level(*chosen->submenu());
    mark(rows, level, row, column, false);
    levels_.push_back(std::move(submenu));
    notify();
}

void Open::unhover(std::size_t level, std::size_t row, std::size_t column) {
    // A leave that arrives after another spot was entered no longer matches, so it cannot cancel
    // the newer hover.
    if (hover_ != Target{level, row, column}) return;
    hover_.reset();
    hover_timer_.reset();
}

bool Open::record_row_bounds(std::size_t level, Bounds bounds) {
    if (level >= levels_.size() || levels_[level].row_bounds == bounds) return false;
    levels_[level].row_bounds = bounds;
    return true;
}

bool Open::record_panel_bounds(std::size_t level, Bounds bounds) {
    if (level >= levels_.size() || levels_[level].panel_bounds == bounds) return false;
    levels_[level].panel_bounds = bounds;
    return true;
}

// New bounds are first only remembered, unless commit is set, and become the anchor when a
// committing call sees them again. For new bounds B, a call without commit returns true and leaves
// the anchor; a following one with commit moves the anchor to B and returns true if that changed
// it; a repeat returns false.
bool Open::record_host_bounds(Bounds bounds, bool commit) {
    if (bounds != seen_anchor_) {
        seen_anchor_ = bounds;
        if (commit) anchor_ = bounds;
        return true;
    }
    if (!commit) return false;
    const bool changed = anchor_ != bounds;
    anchor_ = bounds;
    return changed;
}

// Walks down from the root while each marked row is still present, available and named as before.
// The first level that fails stays open without its mark, and those below it close. With "Save"
// marked at row 2, an entry inserted above it puts another label there, so the mark is cleared and
// does not follow "Save" to row 3.
void Open::revalidate(const Menu& rows, std::string_view menu_id) {
    std::vector<Level> kept;
    const Menu* level_rows = &rows;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        Level level = levels_[i];
        const model::Row* row = level.mark ? model::row_at(*level_rows, *level.mark) : nullptr;
        if (!row || row->unavailable || row->label != level.marked_label) {
            level.mark.reset();
            level.marked_label.clear();
            kept.push_back(std::move(level));
            break;
        }
        kept.push_back(std::move(level));
        // A marked row that is no longer a submenu stays marked, but the levels that were open
        // below it are dropped.
        if (!row->is_submenu() || i + 1 >= levels_.size()) break;
        level_rows = row->submenu();
    }
    if (kept == levels_) return;
    vorn_platform::logging::info(target, "menu {}: rows changed while open", menu_id);
    levels_ = std::move(kept);
}

void Open::start_hover_timer(std::chrono::nanoseconds delay, std::function<void()> fn) {
    // The member holds the token and the callback only watches it, so resetting hover_timer_ or
    // starting another timer turns the earlier callback into a no-op. Locking it also keeps the
    // token alive while fn runs, even if fn resets the member.
    auto token = std::make_shared<const bool>(true);
    hover_timer_ = token;
    vorn_qt::clock().after(delay, this, [alive = std::weak_ptr<const bool>(token), fn = std::move(fn)] {
        if (auto still = alive.lock()) fn();
    });
}

}  // namespace vorn_widgets::menus::menu
