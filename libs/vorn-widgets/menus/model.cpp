/*
 * Builds menus entry by entry and answers which entries can hold the mark. The setters change a
 * row in place and return it, so calls chain. The queries only read the menu: find_row steps
 * through entries and asks takes_mark, which rests on first_spot, while next_spot steps inside one
 * button row. Both walks share wrap and try each position at most once, so they end even when
 * nothing is available.
 */
#include "vorn-widgets/menus/model.hpp"

#include <QWidget>

#include <fmt/format.h>

#include "vorn-base/contract.hpp"
#include "vorn-qt/actions.hpp"

namespace vorn_widgets::menus::model {

namespace {

// The Euclidean remainder: stepping back from 0 reaches count - 1.
std::size_t wrap(std::size_t index, int step, std::size_t count) {
    // Signed arithmetic is needed because 0 - 1 would overflow an unsigned index. With count 3,
    // stepping back from 0 gives -1 % 3 = -1, then -1 + 3 = 2. The count must not be zero; both
    // callers return early in that case.
    const auto n = static_cast<long long>(count);
    long long next = (static_cast<long long>(index) + step) % n;
    if (next < 0) next += n;
    return static_cast<std::size_t>(next);
}

}  // namespace

Menu& Menu::item(Row row) {
    entries_.push_back(Entry{std::move(row)});
    return *this;
}

Menu& Menu::separator() {
    entries_.push_back(Entry{Separator{}});
    return *this;
}

Menu& Menu::header(std::string caption) {
    entries_.push_back(Entry{Header{std::move(caption)}});
    return *this;
}

Menu& Menu::buttons(std::vector<Row> rows) {
    if (rows.empty()) vorn::contract_stop("a button row holds buttons");
    for (const Row& button : rows)
        if (!button.icon || !std::holds_alternative<Plain>(button.kind))
            vorn::contract_stop(fmt::format("menu button {} needs an icon and runs", button.label));
    entries_.push_back(Entry{ButtonRow{std::move(rows)}});
    return *this;
}

Row& Row::set_caption(std::string text) {
    caption = std::move(text);
    return *this;
}

Row& Row::set_action(std::string action) {
    // The focused widget is looked up when the row is chosen, not when the menu is built, so the
    // action goes where the focus is at that moment. The top-level window receives it when nothing
    // in it has focus.
    return set_handler([action = std::move(action)](QWidget* window) {
        if (!window) return;
        QWidget* top = window->window();
        QWidget* focus = top->focusWidget();
        vorn_qt::actions::dispatch(focus ? focus : top, action);
    });
}

Row& Row::set_handler(std::function<void(QWidget* window)> fn) {
    // Each call makes a new shared function, so copies of the row taken earlier keep the handler
    // they had.
    handler = std::make_shared<const std::function<void(QWidget*)>>(std::move(fn));
    return *this;
}

Row& Row::set_kind(RowKind k) {
    kind = std::move(k);
    return *this;
}

Row& Row::set_icon(primitives::IconName name) {
    icon = name;
    return *this;
}

Row& Row::set_matches(typography::ByteRanges ranges) {
    matches = std::move(ranges);
    return *this;
}

Row& Row::set_unavailable(bool value) {
    unavailable = value;
    return *this;
}

Row& Row::set_tip(std::string text) {
    tip = std::move(text);
    return *this;
}

const Menu* Row::submenu() const {
    const auto* sub = std::get_if<Submenu>(&kind);
    return sub ? &sub->menu : nullptr;
}

const Row* row_at(const Menu& menu, Spot spot) {
    if (spot.row >= menu.size()) return nullptr;
    const Entry& entry = menu[spot.row];
    // Availability is not considered here: a dimmed row or button is returned too, and callers
    // check it themselves.
    if (const Row* row = entry.row()) return spot.column == 0 ? row : nullptr;
    if (const ButtonRow* line = entry.button_row())
        return spot.column < line->buttons.size() ? &line->buttons[spot.column] : nullptr;
    return nullptr;
}

bool takes_mark(const Menu& menu, std::size_t row) { return first_spot(menu, row).has_value(); }

std::optional<std::size_t> first_spot(const Menu& menu, std::size_t row) {
    if (row >= menu.size()) return std::nullopt;
    const Entry& entry = menu[row];
    // Only the row's own flag counts, so an unavailable submenu row gives none even if rows inside
    // it are available.
    if (const Row* r = entry.row()) return r->unavailable ? std::nullopt : std::optional<std::size_t>(0);
    if (const ButtonRow* line = entry.button_row())
        for (std::size_t i = 0; i < line->buttons.size(); ++i)
            if (!line->buttons[i].unavailable) return i;
    return std::nullopt;
}

std::optional<std::size_t> next_spot(const Menu& menu, std::size_t row, std::size_t column, int step) {
    if (row >= menu.size()) return std::nullopt;
    const ButtonRow* line = menu[row].button_row();
    if (!line || line->buttons.empty()) return std::nullopt;
    const std::size_t count = line->buttons.size();
    // The remainder brings a column past the end, as after the line got shorter, back into range.
    std::size_t at = column % count;
    for (std::size_t tried = 0; tried < count; ++tried) {
        at = wrap(at, step, count);
        if (!line->buttons[at].unavailable) return at;
    }
    return std::nullopt;
}

std::optional<std::size_t> find_row(const Menu& menu, std::optional<std::size_t> start, int step) {
    const std::size_t count = menu.size();
    // This must come before the remainder below, which would divide by zero for an empty menu.
    if (count == 0) return std::nullopt;
    // Without a start, the first candidate is row 0 going forward and the last row going back.
    std::size_t at = start ? *start % count : (step > 0 ? count - 1 : 0);
    for (std::size_t tried = 0; tried < count; ++tried) {
        at = wrap(at, step, count);
        if (takes_mark(menu, at)) return at;
    }
    return std::nullopt;
}

}  // namespace vorn_widgets::menus::model
