#pragma once
// The menu model: the plain data an app fills to describe one menu, rebuilt from the app's state whenever
// it changes, and the queries that decide which entries can take the keyboard mark.
//
//     Menu file;
//     file.item(Row("Save").set_action("office::Save").set_caption("secondary-s"))
//         .item(Row("Autosave").set_kind(Check{autosave_on}))
//         .separator()
//         .item(Row("Recent").set_kind(Submenu{recent}))
//         .buttons({Row("Cut").set_icon(IconName::Scissors), Row("Copy").set_icon(IconName::Copy)});
//
// The index of an entry is its row number in the level that shows it. A spot is a position that can hold
// the mark: (row, column), the column being the button's index in a button row and 0 for a row.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/typography/byte_range.hpp"

class QWidget;

namespace vorn_widgets::menus::model {

struct Entry;
struct Row;

class Menu {
  public:
    // Appends a row entry.
    Menu& item(Row row);
    // Appends a divider line.
    Menu& separator();
    // Appends a caption line naming the section below it.
    Menu& header(std::string caption);
    // Appends a line of icon buttons. Stops the program with "a button row holds buttons" for an empty list
    // and "menu button {} needs an icon and runs" for a button without an icon or not of kind plain; nothing
    // is appended then.
    Menu& buttons(std::vector<Row> rows);

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const;
    bool empty() const;
    const Entry& operator[](std::size_t row) const;

  private:
    std::vector<Entry> entries_;
};

// What choosing a row does.
struct Plain {
    bool operator==(const Plain&) const = default;
};
// As plain; a checked row shows the "check" icon in place of its own.
struct Check {
    bool checked = false;
};
// As plain, one of a group of exclusive choices; a selected row shows the "dot" icon in place of its own.
struct Choice {
    bool selected = false;
};
// Opens a further level with these entries instead of running anything.
struct Submenu {
    Menu menu;
};
using RowKind = std::variant<Plain, Check, Choice, Submenu>;

// Run when a row is chosen, with the window the menu belongs to. Shared, so clones of a menu share it.
using Handler = std::shared_ptr<const std::function<void(QWidget* window)>>;

// One row, or one button of a button row.
struct Row {
    explicit Row(std::string label) : label(std::move(label)) {}

    std::string label;               // also how an open menu recognises its marked row from frame to frame
    typography::ByteRanges matches;  // parts of the label drawn emphasised
    RowKind kind = Plain{};
    std::optional<std::string> caption;  // the key combination at the row's far end ("secondary-s")
    Handler handler;
    std::optional<primitives::IconName> icon;
    bool unavailable = false;        // dimmed, never marked, never chosen
    std::optional<std::string> tip;  // shown on hover: why a dimmed row cannot be chosen

    // Replaces the key caption.
    Row& set_caption(std::string text);
    // The handler dispatches `action` to the window's focused widget each time the row is chosen, so the
    // app hears the choice exactly as it hears the action's key binding.
    Row& set_action(std::string action);
    Row& set_handler(std::function<void(QWidget* window)> fn);
    Row& set_kind(RowKind k);
    Row& set_icon(primitives::IconName name);
    Row& set_matches(typography::ByteRanges ranges);
    Row& set_unavailable(bool value);
    Row& set_tip(std::string text);

    bool is_submenu() const { return std::holds_alternative<Submenu>(kind); }
    // The entries of a submenu row; nullptr for other kinds.
    const Menu* submenu() const;
};

struct Separator {};
struct Header {
    std::string caption;
};
// A line of icon buttons side by side; each button is one spot of the line, numbered from 0 left to right.
struct ButtonRow {
    std::vector<Row> buttons;
};

struct Entry {
    std::variant<Row, ButtonRow, Separator, Header> value;

    // The row of a row entry; nullptr for the other kinds.
    const Row* row() const { return std::get_if<Row>(&value); }
    // The button row of a button-row entry; nullptr for the other kinds.
    const ButtonRow* button_row() const { return std::get_if<ButtonRow>(&value); }
};

inline std::size_t Menu::size() const { return entries_.size(); }
inline bool Menu::empty() const { return entries_.empty(); }
inline const Entry& Menu::operator[](std::size_t row) const { return entries_[row]; }

struct Spot {
    std::size_t row = 0;
    std::size_t column = 0;

    bool operator==(const Spot&) const = default;
};

// The row or button at `spot`: column 0 of a row entry, or a button of a button row; nullptr for no such
// spot (past the end, a separator or header, a column other than 0 on a row).
const Row* row_at(const Menu& menu, Spot spot);

// Whether the entry can take the mark: an available row, or a button row with an available button.
bool takes_mark(const Menu& menu, std::size_t row);
// The column the mark takes on entering the entry: 0 for an available row, the first available button of
// a button row; none otherwise.
std::optional<std::size_t> first_spot(const Menu& menu, std::size_t row);
// For a button row only: the first available button after `column` moving by `step` (+1 or -1), wrapping;
// `column` itself is tried last.
std::optional<std::size_t> next_spot(const Menu& menu, std::size_t row, std::size_t column, int step);
// The first entry moving by `step` with wrap-around that takes the mark. With a `start` the walk begins
// next to it and tries `start` last; without one a forward walk begins at row 0, a backward one at the last.
std::optional<std::size_t> find_row(const Menu& menu, std::optional<std::size_t> start, int step);

}  // namespace vorn_widgets::menus::model
