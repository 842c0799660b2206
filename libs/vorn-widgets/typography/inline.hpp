#pragma once
// Key caps: `KbdCombo` shows a binding text as one group of caps per keystroke, 8 px apart, with "+" in
// `fg_subtle` between the caps of a group except on Mac; `Kbd` is one cap.
#include <QWidget>

#include <string>
#include <string_view>

namespace vorn_widgets::typography {

class Kbd : public QWidget {
  public:
    explicit Kbd(std::string caption, QWidget* parent = nullptr);
    const std::string& caption() const { return caption_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont cap_font() const;
    std::string caption_;
};

class KbdCombo : public QWidget {
  public:
    explicit KbdCombo(std::string_view binding, QWidget* parent = nullptr);
    // The texts shown, in order: captions and "+" separators, keystroke groups separated by " ".
    std::vector<std::string> texts() const;
};

}  // namespace vorn_widgets::typography
