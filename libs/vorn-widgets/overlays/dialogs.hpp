#pragma once
// The kit's two ready-made dialogs over `Dialog`: a prompt for one line of text, checked while the user
// types, and a yes/no confirmation whose confirm button may be marked dangerous.
//
//     auto* p = new PromptDialog("doc-bookmark", tr(...), field /* a TextInput holding the current text */,
//     [owner] { ... }, opener); p->set_validator([](const QString& t) -> std::optional<QString> { ... });
//     p->set_on_submit([](const QString& text) { ... });
//     p->open();
#include <functional>
#include <optional>

#include "vorn-widgets/overlays/dialog.hpp"

class QLabel;

namespace vorn_widgets::buttons {
class Button;
}

namespace vorn_widgets::forms {
class Input;
namespace text {
class TextInput;
}
}  // namespace vorn_widgets::forms

namespace vorn_widgets::overlays {

class PromptDialog : public Dialog {
  public:
    using Validator = std::function<std::optional<QString>(const QString& text)>;
    // The dialog frames `input` (a single-line text input) with the kit's Input and takes it as its child.
    PromptDialog(std::string_view id, QString title, forms::text::TextInput* input, Close on_close,
                 QWidget* from);

    void set_submit_label(QString label);
    void set_detail(QString detail);
    void set_validator(Validator validator);
    void set_on_submit(std::function<void(const QString& text)> on_submit) {
        on_submit_ = std::move(on_submit);
    }

    // Selects the whole text (typing replaces a prefilled value) and opens the dialog.
    void open();
    // What the submit button and Enter do: closes and hands the text on unless the validator refuses it.
    void submit();

    forms::text::TextInput* input() const { return input_; }
    // The frame around the input, marked invalid with the text.
    forms::Input* input_frame() const { return frame_; }

  private:
    void refresh();
    forms::text::TextInput* input_;
    forms::Input* frame_;
    QLabel* detail_ = nullptr;
    QLabel* error_;
    buttons::Button* submit_ = nullptr;
    QString submit_label_ = QStringLiteral("OK");
    Validator validator_;
    std::function<void(const QString&)> on_submit_;
};

class ConfirmDialog : public Dialog {
  public:
    ConfirmDialog(std::string_view id, QString title, QString message, Close on_close, QWidget* from);

    void set_confirm_label(QString label);
    void set_danger(bool danger);
    void set_on_confirm(std::function<void()> on_confirm) { on_confirm_ = std::move(on_confirm); }
    void confirm();

  private:
    buttons::Button* confirm_ = nullptr;
    std::function<void()> on_confirm_;
};

}  // namespace vorn_widgets::overlays
