#pragma once
// The list of choices that drops out of a control (the select, the combobox, the tabs' overflow menu):
//     auto* list = new OptionsList(options, QStringList{current});
//     auto* popup = new Popup("list", list, trigger, popup_estimate(options.size()));
// `OptionsList` is the scrolling panel of rows (at most 280 px high), `Popup` raises it above the window's
// content next to its trigger, below it unless it fits better above, and fades it in while it slides 4 px
// towards the trigger. `option_step` moves a highlight by key name, skipping disabled options.
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-widgets/forms/option.hpp"
#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/layer.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::forms {

// The next enabled index from `current` for "up", "down", "home" and "end", wrapping both ways (the start
// index when none is enabled); none for another key. `options` is not empty.
std::optional<std::size_t> option_step(std::string_view key, std::span<const SelectOption> options,
                                       std::size_t current);
// The popup's estimated height for `count` rows: min(17.5 rem, row × (count + 1)), the row 1.5, 1.75 or
// 2 rem by density.
qreal popup_estimate(std::size_t count, qreal rem = 16);
// Whether the popup opens above `anchor`: it does not fit below and there is more room above.
bool opens_upwards(const QRectF& anchor, qreal estimate, qreal viewport_height);

// The floating surface shared by option lists, popovers and menus: 8 px corners, `overlay` with a 1 px
// `border` ring.
void paint_popup_panel(QPainter& p, const QRectF& r);

enum class Check { None, Unchecked, Checked };

// One row, the child "option[i]": check column, indent, icon, avatar, label (ending in an ellipsis) and
// detail. A press on an enabled row emits `picked` and leaves keyboard focus where it is.
class OptionRow : public QWidget {
    Q_OBJECT
  public:
    OptionRow(std::size_t index, SelectOption option, Check check, QWidget* parent);
    void set_highlighted(bool highlighted);

    const SelectOption& option() const { return option_; }
    bool highlighted() const { return highlighted_; }
    // The row's background: `hover` while highlighted or under the pointer, when enabled.
    theme::Hsla background() const;
    // Where the label starts, after the check column, the indent and the icon and avatar.
    qreal label_left() const;
    QSize sizeHint() const override;

  Q_SIGNALS:
    void picked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    SelectOption option_;
    Check check_;
    bool highlighted_ = false;
    bool hovered_ = false;
    QWidget* avatar_ = nullptr;
};

// The panel: rows stacked in a scroll area with the popup surface look. `selected` absent: no check column.
class OptionsList : public QWidget {
    Q_OBJECT
  public:
    OptionsList(std::span<const SelectOption> options, std::optional<QStringList> selected,
                QWidget* parent = nullptr);
    ~OptionsList() override;

    // Rows anew for changed options or selection; the scroll position stays.
    void set_options(std::span<const SelectOption> options, std::optional<QStringList> selected);
    void set_highlighted(std::optional<std::size_t> index);
    // Scrolls the row into view.
    void reveal(std::size_t index);
    // The opening control's width (0 before it was painted: the list is then 256 px wide at least).
    void set_anchor_width(int width);
    // Presses on this widget do not count as outside (the control that opened the list handles them).
    void set_outside_exempt(QWidget* widget);

    OptionRow* row(std::size_t index) const { return rows_.at(index); }
    std::size_t count() const { return rows_.size(); }
    QScrollArea* scroll() const { return scroll_; }

    QSize sizeHint() const override;

  Q_SIGNALS:
    void picked(std::size_t index);
    // A mouse press outside the panel.
    void outside();

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QScrollArea* scroll_;
    std::vector<OptionRow*> rows_;
    int anchor_width_ = 0;
    QPointer<QWidget> exempt_;
};

// The raised, anchored, animated popup around a content panel; it is the raised widget with `id`.
class Popup : public primitives::Raised {
  public:
    // `estimate`: the content's expected height in window pixels.
    Popup(std::string_view id, QWidget* content, QWidget* trigger, qreal estimate);

    bool upwards() const { return upwards_; }
    // The content's bounds in the host, and the animated opacity.
    QRect panel_geometry() const;
    qreal opacity() const { return fade_.value(); }

    static constexpr std::chrono::milliseconds fade_in{120};
    // Room around the panel for its shadows.
    static constexpr int shadow_room = 16;

  protected:
    bool event(QEvent* event) override;

  private:
    void place(float eased);
    QPointer<QWidget> trigger_;
    QRect anchor_;
    bool upwards_ = false;
    float eased_ = 0;
    motion::Animation fade_;
};

// The list a control (the select, the combobox) opens next to itself: built on the first `show`, its rows
// renewed when they changed, the highlight scrolled into view once per new highlight; `drop` removes it.
class OpenList {
  public:
    OpenList() = default;
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;
    ~OpenList();

    // `picked` runs for a press on a row, `outside` (when set) for a press outside the list and `trigger`.
    void show(QWidget* trigger, std::span<const SelectOption> options, const QStringList& checked,
              std::size_t highlighted, bool rows_changed, std::function<void(std::size_t)> picked,
              std::function<void()> outside);
    // The list may be closing from inside one of its own rows' events: it goes once those have returned.
    void drop();

    OptionsList* list() const { return list_; }
    Popup* popup() const { return popup_; }

  private:
    QPointer<OptionsList> list_;
    QPointer<Popup> popup_;
    std::optional<std::size_t> scrolled_to_;
};

}  // namespace vorn_widgets::forms
