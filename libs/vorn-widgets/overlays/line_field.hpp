#pragma once
// A stand-in single-line text field for the prompt dialog until the kit's own text input exists: a line
// edit with the key context "VornInput", select-all and the Enter action ("vorn_input::Enter" on "enter"),
// drawn with the kit's input border (`danger` while marked invalid).
#include <QLineEdit>

#include <string_view>

namespace vorn_widgets::overlays {

// Declares the Enter action of text inputs and binds it (once).
void line_field_keys();

class LineField : public QLineEdit {
    Q_OBJECT
  public:
    explicit LineField(QString text = {}, QWidget* parent = nullptr);
    void set_invalid(bool invalid);
    bool invalid() const { return invalid_; }

  Q_SIGNALS:
    // Enter in the field (when no ancestor took the action first).
    void submitted();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool invalid_ = false;
};

}  // namespace vorn_widgets::overlays
