#pragma once
// The drop-down choice: a trigger showing the chosen option (or a placeholder) with a chevron, which opens
// its option list below or above itself:
//     auto* style = new Select("props-style", options, pane);
//     style->set_value(current);
//     connect(style, &Select::changed, pane, [](const SelectOption& o) { ... });
// The select does not keep the value: a pick logs "select {id}: {value}" and emits `changed`; the owner
// passes the value back. The list opens with a press on the trigger or with Up, Down, Enter or Space, always
// highlighting the default row (the value's option, else the first enabled one); it closes on a pick,
// Escape, a press outside, a second press on the trigger and when the trigger loses focus ("list {id}:
// closed on blur").
#include <QPointer>

#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/option.hpp"
#include "vorn-widgets/forms/options.hpp"

namespace vorn_widgets::forms {

class Select : public buttons::Pressable {
    Q_OBJECT
  public:
    // An enabled select without options stops the program ("select {id} has no choices") when shown.
    Select(std::string_view id, std::vector<SelectOption> options, QWidget* parent = nullptr);

    void set_options(std::vector<SelectOption> options);
    void set_value(std::optional<QString> value);
    void set_placeholder(std::optional<QString> placeholder);
    // The trigger's accessible name.
    void set_label(std::optional<QString> label);
    void set_disabled(bool disabled);
    void set_size(buttons::Size size);

    bool open() const { return open_; }
    std::size_t highlighted() const { return highlighted_; }
    // The text the trigger shows and its colour.
    QString shown_text() const;
    theme::Hsla text_color() const;
    // The open list and its popup; nullptr while closed.
    OptionsList* list() const { return list_.list(); }
    Popup* popup() const { return list_.popup(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::ComboBox; }
    void a11y_state(QAccessible::State& s) const override;
    QString a11y_value() const override;

  Q_SIGNALS:
    void changed(const SelectOption& option);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // A control built on the select that writes a pick line of its own turns the select's off.
    void set_logs_picks(bool logs) { logs_picks_ = logs; }

  private:
    const SelectOption* matched() const;
    std::size_t default_index() const;
    void check_contract() const;
    void set_open(bool open);
    void pick(std::size_t index);
    // `rows_changed`: the options or the value changed, so an open list builds its rows anew.
    void sync_list(bool rows_changed = false);
    void refresh();
    QFont font() const;

    std::vector<SelectOption> options_;
    std::optional<QString> value_, placeholder_;
    bool disabled_ = false;
    bool logs_picks_ = true;
    buttons::Size size_ = buttons::Size::Small;
    QWidget* avatar_ = nullptr;

    // The picker: what survives while the select is shown.
    std::size_t highlighted_ = 0;
    bool open_ = false;
    OpenList list_;
};

}  // namespace vorn_widgets::forms
