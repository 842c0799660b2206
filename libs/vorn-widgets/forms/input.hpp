#pragma once
// `Input`: the kit's frame around one text input: padding, a rounded border in `focus` while the input has
// the keyboard and `border_strong` otherwise, or `danger` while the frame is marked invalid.
//
//     auto* field = new text::TextInput();
//     auto* frame = new Input(field);
//     frame->set_invalid(!valid);
#include <QWidget>

namespace vorn_widgets::forms {

namespace text {
class TextInput;
}

class Input : public QWidget {
    Q_OBJECT
  public:
    // Takes `input` as its child; focus given to the frame goes to the input.
    explicit Input(text::TextInput* input, QWidget* parent = nullptr);

    text::TextInput* text_input() const { return input_; }
    void set_invalid(bool invalid);
    bool invalid() const { return invalid_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    text::TextInput* input_;
    bool invalid_ = false;
};

}  // namespace vorn_widgets::forms
