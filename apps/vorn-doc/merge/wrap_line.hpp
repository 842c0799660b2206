#pragma once
// Controls side by side in lines that wrap to the width they get: the mail merge pane's field chips, and
// its record and output rows, which the narrow right pane cannot always hold on one line.
#include <QWidget>

#include <vector>

namespace vorn_doc::merge {

class WrapLine : public QWidget {
  public:
    // Takes the controls as its children, in this order.
    explicit WrapLine(std::vector<QWidget*> controls, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Once laid out, the height its width needs: the property grid's groups size their rows by their hints.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    // Lays the controls out in lines of `width` when `apply`; the height used.
    int place(int width, bool apply) const;

    std::vector<QWidget*> controls_;
    bool laid_out_ = false;
    int hinted_height_ = -1;
};

}  // namespace vorn_doc::merge
