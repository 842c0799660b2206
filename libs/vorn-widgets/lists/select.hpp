#pragma once
// A focusable list of keyed entries, each drawn by a `ListItem`, with single or multiple selection,
// type-ahead and activation:
//
//     auto* list = new SelectableList("sections");
//     list->item("general", new ListItem("section-general", "General"));
//     list->on_change([](const QStringList& keys) { ... owner stores keys, then list->set_selected(keys) ...
//     });
//
// The selection belongs to the owner: the list reports a new one through its change handler and shows what
// the owner passes back with `set_selected`. The keyboard cursor, the range anchor, the type-ahead text and
// the armed Enter are the list's own (`Cursor`). Keys: up, down, home and end move (Shift extends a range),
// space toggles, Ctrl-A selects all in a multiple list, printable keys search the labels' starts (the text
// builds up while keys come less than 800 ms apart), and Enter activates on its release when its press came
// with no modifier. A click replaces the selection, Ctrl-click toggles, Shift-click extends; a double click
// also activates.
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-widgets/lists/item.hpp"

namespace vorn_widgets::layout::scroll {
class ScrollArea;
}

namespace vorn_widgets::lists::select {

enum class SelectMode : std::uint8_t { Replace = 0, Toggle = 1, Range = 2, All = 3 };

// What the list keeps between the owner's updates.
struct Cursor {
    QString query;
    std::optional<std::chrono::nanoseconds> typed_at;
    std::optional<QStringList> seen, produced;
    std::optional<QString> active_key, anchor_key;
    std::size_t active_index = 0, anchor_index = 0;
    bool armed = false;
};

// How long type-ahead keys may be apart and still build one query.
inline constexpr std::chrono::milliseconds type_ahead_pause{800};

class SelectableList : public QWidget {
    Q_OBJECT
  public:
    using OnChange = std::function<void(const QStringList& keys)>;
    using OnActivate = std::function<void(const QString& key)>;

    explicit SelectableList(std::string_view id, QWidget* parent = nullptr);

    // Takes `row` as the entry of `key` (keys are unique); its own click handler is replaced by the list's.
    SelectableList& item(QString key, item::ListItem* row);
    SelectableList& items(std::vector<std::pair<QString, item::ListItem*>> entries);
    // Replaces every entry; a cursor whose key is gone keeps its index, cut to the last entry.
    SelectableList& set_items(std::vector<std::pair<QString, item::ListItem*>> entries);
    // The owner's selection for this state of the list.
    SelectableList& set_selected(QStringList keys);
    SelectableList& multiple(bool on);
    SelectableList& label(QString text);
    SelectableList& on_change(OnChange handler);
    SelectableList& on_activate(OnActivate handler);

    const QStringList& selected() const { return selected_; }
    const Cursor& cursor() const { return cursor_; }
    std::size_t count() const { return entries_.size(); }
    item::ListItem* row(std::size_t i) const { return entries_[i].second; }
    // The row of `key`, or null.
    item::ListItem* row(const QString& key) const;
    layout::scroll::ScrollArea* scroll() const { return scroll_; }

    // A selection request, as a click or a key makes it.
    void select(std::size_t i, SelectMode mode);
    void activate(const QString& key);

    QSize sizeHint() const override;

  protected:
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    void append(QString key, item::ListItem* row);
    void reconcile();
    void refresh();
    bool type_ahead(const QString& text);
    std::optional<std::size_t> enabled_step(std::string_view key) const;
    void clicked(std::size_t i, const item::Click& click);
    bool enabled(std::size_t i) const { return !entries_[i].second->is_disabled(); }

    std::vector<std::pair<QString, item::ListItem*>> entries_;
    QStringList selected_;
    bool multiple_ = false;
    OnChange on_change_;
    OnActivate on_activate_;
    Cursor cursor_;
    layout::scroll::ScrollArea* scroll_;
    QWidget* rows_;
};

}  // namespace vorn_widgets::lists::select
