#pragma once
// `Input`: the kit's text field, the framed single row around one text input that dialogs, the number input,
// the combobox, search boxes and the settings window's fields share. It owns no text: the `TextInput` holds
// the text, the caret, the focus and the keys. The frame draws the border (`danger` while marked invalid,
// else `focus` while the input has the keyboard, else `border_strong`), an optional prefix and suffix, an
// optional clear button and can be widened by a width sample.
//
//     auto* input = new text::TextInput();
//     auto* field = new Input(input);
//     field->set_size(buttons::Size::Small);
//     field->set_prefix(new primitives::Icon(primitives::IconName::Search, primitives::IconSize::Small));
//     field->set_invalid(!valid);
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "vorn-widgets/buttons/size.hpp"

class QHBoxLayout;

namespace vorn_widgets::buttons {
class IconButton;
}

namespace vorn_widgets::forms {

namespace text {
class TextInput;
}

class Input : public QWidget {
    Q_OBJECT
  public:
    // Takes `input` as its child; focus given to the frame goes to the input.
    explicit Input(text::TextInput* input, QWidget* parent = nullptr);
    ~Input() override;

    text::TextInput* text_input() const { return input_; }

    // Padding, height and text size: Medium by default.
    void set_size(buttons::Size size);
    buttons::Size size() const { return size_; }
    // Allows the clear button; it shows while the text is not empty and the input is not disabled.
    void set_clearable(bool clearable);
    void set_invalid(bool invalid);
    bool invalid() const { return invalid_; }
    // Drawn first inside the frame; the field takes ownership and deletes a previous one.
    void set_prefix(QWidget* prefix);
    // Drawn last, after the clear button; ownership as for the prefix.
    void set_suffix(QWidget* suffix);
    // The field is kept at least as wide as this text plus its padding, even while the input is empty.
    void set_width_sample(std::optional<std::string> sample);
    const std::optional<std::string>& width_sample() const { return width_sample_; }

    // The clear button while it is shown, else null.
    buttons::IconButton* clear_button() const;
    // The frame colour of the current state.
    QColor frame_color() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool holds_input() const;
    void refresh_metrics();
    void refresh_clear();
    void place(QWidget*& slot, QWidget* widget, int index);

    QPointer<text::TextInput> input_;
    QHBoxLayout* row_;
    QWidget* middle_;
    QWidget* width_line_;
    QWidget* prefix_ = nullptr;
    QWidget* suffix_ = nullptr;
    buttons::IconButton* clear_ = nullptr;
    std::optional<std::string> width_sample_;
    buttons::Size size_ = buttons::Size::Medium;
    bool clearable_ = false;
    bool invalid_ = false;
    bool multi_ = false;
};

}  // namespace vorn_widgets::forms
