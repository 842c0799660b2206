/*
 * Builds a text prompt and a confirmation from a body and footer buttons, all handed to the base
 * `Dialog` in the constructors. In the prompt, a change of the text runs refresh(), which asks the
 * validator and updates the frame, the message and the submit button; a click or Enter runs
 * submit(), which asks again. Both dialogs call close_dialog() first and the owner's handler
 * afterwards, so the object has to outlive that call.
 */
#include "vorn-widgets/overlays/dialogs.hpp"

#include <QBoxLayout>
#include <QLabel>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::overlays {

namespace {

constexpr const char* target = "vorn_widgets::overlays::dialogs";
namespace log = vorn_platform::logging;
using buttons::Button;
using buttons::ButtonVariant;

Button* footer_button(const char* id, QString label, ButtonVariant variant) {
    auto* b = new Button(id, std::move(label));
    b->set_variant(variant);
    b->set_size(buttons::Size::Medium);
    return b;
}

// The cancel button of both dialogs: it only closes.
QWidget* cancel_item(Dialog::Close close) {
    auto* cancel = footer_button("cancel", i18n::tr("dialog.cancel"), ButtonVariant::Ghost);
    // The callback is copied into the lambda because the parameter is gone by the time of a click.
    QObject::connect(cancel, &Button::clicked, cancel, [close] { close(); });
    return cancel;
}

}  // namespace

PromptDialog::PromptDialog(std::string_view id, QString title, forms::text::TextInput* input, Close on_close,
                           QWidget* from)
    : Dialog(id, std::move(title), std::move(on_close), from),
      input_(input),
      frame_(new forms::Input(input)) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(frame_);
    error_ = new primitives::ToneLabel(QString(), &theme::Palette::danger, 11);
    vorn_qt::ids::set_id(error_, "error");
    error_->hide();
    column->addWidget(error_);
    add_child(body);
    add_footer(cancel_item);
    // submit_ is null until this builder has run, which is why refresh() tests it.
    add_footer([this](Close) {
        submit_ = footer_button("submit", submit_label_, ButtonVariant::Primary);
        QObject::connect(submit_, &Button::clicked, this, [this] { submit(); });
        return submit_;
    });
    set_focus_first(input_);
    // Enter bypasses the button and its disabled state, so submit() has to check the text itself.
    set_on_enter([this](Close) { return [this] { submit(); }; });
    QObject::connect(input_, &forms::text::TextInput::input_event, this,
                     [this](forms::text::TextInputEvent e) {
                         if (e == forms::text::TextInputEvent::Changed) refresh();
                     });
    refresh();
}

void PromptDialog::set_submit_label(QString label) {
    // Kept as well as shown, because the footer builder reads submit_label_ when it makes the
    // button.
    submit_label_ = std::move(label);
    submit_->set_label(submit_label_);
}

void PromptDialog::set_detail(QString detail) {
    // The first call puts the label at index 0 of the column, above the frame; later calls only
    // replace its text.
    if (!detail_) {
        detail_ = new primitives::ToneLabel(QString(), &theme::Palette::fg_muted, 12);
        static_cast<QVBoxLayout*>(frame_->parentWidget()->layout())->insertWidget(0, detail_);
    }
    detail_->setText(std::move(detail));
}

void PromptDialog::set_validator(Validator validator) {
    validator_ = std::move(validator);
    // Checks a prefilled text at once, without waiting for the first edit.
    refresh();
}

void PromptDialog::open() {
    // The end of the range is the length in bytes of the UTF-8 string that text() returns: "né"
    // gives 3.
    input_->select_range(0, input_->text().size());
    Dialog::open();
}

// With a validator that refuses both "" and "a/b", "" hides the message and disables submitting,
// while "a/b" also marks the frame and shows the message. Without a validator nothing is refused.
void PromptDialog::refresh() {
    const QString text = QString::fromStdString(input_->text());
    const std::optional<QString> error = validator_ ? validator_(text) : std::nullopt;
    // An empty text that is not acceptable only disables submitting; it is not marked.
    const bool marked = !text.isEmpty() && error.has_value();
    frame_->set_invalid(marked);
    error_->setText(error.value_or(QString()));
    error_->setVisible(marked);
    if (submit_) submit_->set_disabled(error.has_value());
}

void PromptDialog::submit() {
    const QString text = QString::fromStdString(input_->text());
    if (validator_) {
        if (auto error = validator_(text)) {
            log::info(target, "prompt dialog {}: held back, {}", id(), error->toStdString());
            return;
        }
    }
    log::info(target, "prompt dialog {}: sent", id());
    close_dialog();
    if (on_submit_) on_submit_(text);
}

ConfirmDialog::ConfirmDialog(std::string_view id, QString title, QString message, Close on_close,
                             QWidget* from)
    : Dialog(id, std::move(title), std::move(on_close), from) {
    auto* said = new QWidget();
    vorn_qt::ids::set_id(said, "said");
    auto* row = new QHBoxLayout(said);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(12);
    row->addWidget(new primitives::ToneLabel(std::move(message), &theme::Palette::fg_muted, 12), 1,
                   Qt::AlignTop);
    add_child(said);
    add_footer(cancel_item);
    add_footer([this](Close) {
        confirm_ = footer_button("confirm", QStringLiteral("Confirm"), ButtonVariant::Primary);
        QObject::connect(confirm_, &Button::clicked, this, [this] { confirm(); });
        return confirm_;
    });
}

// Goes straight to the button and is not kept, so the footer builder must have run before.
void ConfirmDialog::set_confirm_label(QString label) { confirm_->set_label(std::move(label)); }

// Only the look changes; a dangerous confirmation takes the same path through confirm().
void ConfirmDialog::set_danger(bool danger) {
    confirm_->set_variant(danger ? ButtonVariant::Danger : ButtonVariant::Primary);
}

void ConfirmDialog::confirm() {
    log::info(target, "confirm dialog {}: confirmed", id());
    close_dialog();
    if (on_confirm_) on_confirm_();
}

}  // namespace vorn_widgets::overlays
