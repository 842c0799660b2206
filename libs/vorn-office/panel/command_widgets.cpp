#include "vorn-office/panel/command_widgets.hpp"

#include <QHBoxLayout>
#include <QLayout>

#include <utility>

#include "vorn-office/lib/office_state.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/layout/wrap.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_office::panel {

using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ToggleButton;

namespace {

QWidget* plain_text(const QString& text, std::string_view token, QWidget* parent) {
    auto* label = new vorn_widgets::typography::StyledText(parent);
    label->set_text(text.toStdString());
    label->set_color_token(token);
    return label;
}

// A row that keeps its widgets at the start, as a pane lists its fields.
QHBoxLayout* tight_row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return layout;
}

}  // namespace

QWidget* panel_text(std::string_view key, QWidget* parent) {
    return plain_text(office_text(key), "fg", parent);
}

QWidget* panel_value_field(const QString& text, QWidget* parent) {
    return plain_text(text, "fg_muted", parent);
}

QWidget* explain_disabled(QWidget* button, std::string_view id, std::optional<QString> explanation) {
    if (!explanation) return button;
    auto* why = new QWidget(button->parentWidget());
    vorn_qt::ids::set_id(why, std::string(id) + "-why");
    vorn_widgets::primitives::attach_tooltip(why, *explanation);
    tight_row(why)->addWidget(button);
    return why;
}

// A side pane's control row: the controls side by side at their preferred widths, on the line's middle,
// carried onto further lines when the pane is too narrow for them. The hint is one line up to the narrowest
// side pane value column (10 rem), lines below it beyond: a container that sizes itself by the hint (the
// property grid's folding groups) then makes room for each line.
QLayout* row_layout(QWidget* owner) {
    return new vorn_widgets::layout::WrapLayout(owner, {.gap = 4, .hint_width = 10 * 16});
}

QWidget* button_row(std::initializer_list<QWidget*> buttons, QWidget* parent) {
    auto* row = new QWidget(parent);
    QLayout* layout = row_layout(row);
    for (QWidget* b : buttons) layout->addWidget(b);
    return row;
}

CommandButton::CommandButton(PanelContext& pane, std::string id, std::string_view label_key,
                             std::optional<std::string> explanation_key, QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      id_(std::move(id)),
      uno_(table_command_of(id_)),
      explanation_key_(std::move(explanation_key)),
      button_(new Button(id_, office_text(label_key), this)) {
    tight_row(this)->addWidget(button_);
    connect(button_, &Button::clicked, this, [this] { pane_.run(id_, {}); });
    refresh();
}

void CommandButton::refresh() {
    const bool disabled = state_kind(pane_.state(uno_)) == StateKind::Disabled;
    button_->set_disabled(disabled);
    const bool wrap = disabled && explanation_key_;
    if (wrap == (why_ != nullptr)) return;
    if (wrap) {
        why_ = explain_disabled(button_, id_, office_text(*explanation_key_));
        layout()->addWidget(why_);
    } else {
        button_->setParent(this);
        layout()->addWidget(button_);
        why_->setObjectName(QString());  // gone for lookups now, deleted by the event loop
        why_->deleteLater();
        why_ = nullptr;
    }
}

QString face_text(const std::string& text, StateKind kind) {
    QString face = QString::fromStdString(text);
    if (kind == StateKind::Mixed) face += ' ' + office_text("office.props.mixed");
    return face.trimmed();
}

CommandToggle::CommandToggle(PanelContext& pane, std::string id, ToggleFace face,
                             std::optional<std::string> label_key, std::optional<std::string> explanation_key,
                             QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      id_(std::move(id)),
      uno_(table_command_of(id_)),
      face_(std::move(face)),
      label_key_(std::move(label_key)),
      explanation_key_(std::move(explanation_key)) {
    tight_row(this);
    refresh();
}

void CommandToggle::refresh() {
    const StateKind kind = state_kind(pane_.state(uno_));
    const QString text = face_text(face_.text, kind);
    // The kit's toggle draws the face it was made with: a new face text makes a new toggle.
    if (!toggle_ || text != shown_text_) {
        if (toggle_) {  // a refresh may come from the old toggle's own click
            toggle_->hide();
            toggle_->deleteLater();
        }
        toggle_ =
            new ToggleButton(id_, id_, text.isEmpty() ? std::nullopt : std::optional(text), face_.icon, this);
        layout()->addWidget(toggle_);
        connect(toggle_, &ToggleButton::toggled, this, [this](bool) { pane_.run(id_, {}); });
        shown_text_ = text;
    }
    toggle_->set_selected(kind == StateKind::On);
    toggle_->set_disabled(kind == StateKind::Disabled);
    if (kind == StateKind::Disabled && explanation_key_)
        toggle_->set_tooltip(office_text(*explanation_key_));
    else if (kind == StateKind::Disabled || !label_key_)
        toggle_->set_tooltip(std::nullopt);
    else
        toggle_->set_tooltip(office_text(*label_key_));
}

}  // namespace vorn_office::panel
