#pragma once
// The one row shape of the kit's lists and the column that stacks them:
//
//     auto* list = new List;
//     list->add((new ListItem("change-3", "Inserted “draft”"))->detail("Ana, 2 min
//     ago").icon(IconName::Plus));
//
// `ListItem` is an optional leading widget, up to three text lines (label, detail, note) and an optional
// trailing widget, with the states selected (the `active` background), current (a `focus` ring that is
// always reserved, so the row never shifts), disabled (half opacity, no clicks) and clickable. `List`
// stacks its children with a 2 px gap, or with hairline rules between them when divided.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/theme/palette.hpp"

class QBoxLayout;
class QLabel;

namespace vorn_widgets::lists::item {

// The label's colour: the distance from `fg` among the text tokens fg, fg_muted, fg_subtle, fg_disabled.
enum class ListTone : std::uint8_t { Default = 0, Muted = 1, Subtle = 2, Disabled = 3 };
theme::Hsla tone_color(const theme::Palette& palette, ListTone tone);

// What a click on a row carries: the modifiers held, the click count (2 for a double click) and whether
// it came from the pointer (a keyboard or accessibility press does not).
struct Click {
    Qt::KeyboardModifiers modifiers;
    int count = 1;
    bool from_pointer = true;
};

class ListItem : public QWidget {
    Q_OBJECT
  public:
    using OnClick = std::function<void(const Click&)>;

    ListItem(std::string_view id, QString label, QWidget* parent = nullptr);

    // Builder setters; each returns the item.
    ListItem& icon(primitives::IconName name);
    ListItem& detail(QString text);
    ListItem& note(QString text);
    // Takes `w` as the leading (or trailing) widget, replacing the one before.
    ListItem& leading(QWidget* w);
    ListItem& trailing(QWidget* w);
    ListItem& on_click(OnClick handler);
    ListItem& position(int at, int of);
    ListItem& selected(bool on);
    ListItem& current(bool on);
    ListItem& disabled(bool on);
    ListItem& strong(bool on);
    ListItem& struck(bool on);
    ListItem& tone(ListTone t);

    const QString& label() const { return label_; }
    bool is_selected() const { return selected_; }
    bool is_current() const { return current_; }
    bool is_disabled() const { return disabled_; }
    // A handler is set and the item is enabled.
    bool clickable() const { return on_click_ && !disabled_; }
    std::optional<std::pair<int, int>> set_position() const { return position_; }
    // The background now: `active` when selected, `hover` while a clickable row is under the pointer.
    std::optional<theme::Hsla> background() const;
    // The ring: `focus` when current, else transparent.
    theme::Hsla border_color() const;
    // The minimum height by density: 28, 32, 36 px.
    static int min_height();

    // Runs the click handler as a press from the keyboard or the accessibility layer.
    void press();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

  private:
    QLabel* line(QLabel*& slot, const QString& text);
    void place(QWidget*& slot, QWidget* w, int index);
    void restyle();

    QString label_;
    std::optional<QString> detail_, note_;
    OnClick on_click_;
    std::optional<std::pair<int, int>> position_;
    bool selected_ = false, current_ = false, disabled_ = false, strong_ = false, struck_ = false;
    ListTone tone_ = ListTone::Default;
    bool after_double_ = false;

    QBoxLayout* row_;
    QBoxLayout* column_;
    QWidget* leading_ = nullptr;
    QWidget* trailing_ = nullptr;
    QLabel* label_line_ = nullptr;
    QLabel* detail_line_ = nullptr;
    QLabel* note_line_ = nullptr;
};

class List : public QWidget {
    Q_OBJECT
  public:
    explicit List(QWidget* parent = nullptr);
    List& divided(bool on);
    // Takes `child` as the next row, or `children` as the next rows in order.
    List& add(QWidget* child);
    List& add(const std::vector<QWidget*>& children);
    bool is_divided() const { return divided_; }
    int count() const;
    // The box around child i, and whether it draws the rule above it.
    QWidget* box(int i) const;
    bool ruled(int i) const;

  private:
    void restyle();

    QBoxLayout* column_;
    bool divided_ = false;
};

}  // namespace vorn_widgets::lists::item
