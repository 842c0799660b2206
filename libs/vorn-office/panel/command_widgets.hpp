#pragma once
// The properties pane's command widgets: texts, buttons and toggles bound to a command of the table. Each
// reads its command's state from the pane at `refresh` (the pane calls it after the view's states moved)
// and runs its command through the pane when the user acts.
//
//   auto* bold = new CommandToggle(pane, "format.bold", {IconName::Bold, ""}, "doc.bold",
//   "doc.why.selection"); auto* row = button_row({bold, italic, underline});
//   ... after a state change: bold->refresh();
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-office/panel/command_state.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::buttons {
class Button;
class ToggleButton;
}  // namespace vorn_widgets::buttons

namespace vorn_office::panel {

// The key's text in the active catalog.
QWidget* panel_text(std::string_view key, QWidget* parent = nullptr);
// A plain text in the theme's muted colour: "Mixed", or "—" where a field cannot show its value.
QWidget* panel_value_field(const QString& text, QWidget* parent = nullptr);

// Without an explanation the button itself; with one, an element "{id}-why" holding the button whose tooltip
// shows the explanation.
QWidget* explain_disabled(QWidget* button, std::string_view id, std::optional<QString> explanation);

// The buttons side by side in one row, carried onto further lines when they do not fit.
QWidget* button_row(std::initializer_list<QWidget*> buttons, QWidget* parent = nullptr);
// The same row's layout on `owner`, for a row whose controls are added later.
QLayout* row_layout(QWidget* owner);

// A labelled button whose element id is its command id; while the command is "disabled" it is greyed out
// and, given an explanation, wrapped by explain_disabled.
class CommandButton : public QWidget {
  public:
    CommandButton(PanelContext& pane, std::string id, std::string_view label_key,
                  std::optional<std::string> explanation_key, QWidget* parent = nullptr);
    void refresh();
    vorn_widgets::buttons::Button* button() const { return button_; }

  private:
    PanelContext& pane_;
    std::string id_;
    std::string uno_;
    std::optional<std::string> explanation_key_;
    vorn_widgets::buttons::Button* button_;
    QWidget* why_ = nullptr;
};

// What a toggle shows on its face: an icon, a short text, or both.
struct ToggleFace {
    std::optional<vorn_widgets::primitives::IconName> icon;
    std::string text;
};

// The face text: the given text, or with the mixed marker the text, a space and "Mixed"; trimmed.
QString face_text(const std::string& text, StateKind kind);

// A toggle whose element id is its command id: on while the state is "true", greyed out with the
// explanation as its tooltip while "disabled", otherwise the label as its tooltip. A click runs the command
// with no arguments.
class CommandToggle : public QWidget {
  public:
    CommandToggle(PanelContext& pane, std::string id, ToggleFace face, std::optional<std::string> label_key,
                  std::optional<std::string> explanation_key, QWidget* parent = nullptr);
    void refresh();
    vorn_widgets::buttons::ToggleButton* toggle() const { return toggle_; }

  private:
    PanelContext& pane_;
    std::string id_;
    std::string uno_;
    ToggleFace face_;
    std::optional<std::string> label_key_;
    std::optional<std::string> explanation_key_;
    vorn_widgets::buttons::ToggleButton* toggle_ = nullptr;
    QString shown_text_;
};

}  // namespace vorn_office::panel
