#pragma once
// Soft shadows at the top and bottom edges of a scroll area that tell there is more content above or below.
#include <QWidget>

class QAbstractScrollArea;

namespace vorn_widgets::layout::scroll_aids {

class ScrollShadow : public QWidget {
    Q_OBJECT
  public:
    // Covers `parent` whole and follows the vertical position of `handle`.
    ScrollShadow(QAbstractScrollArea* handle, QWidget* parent);
    bool top_shown() const;
    bool bottom_shown() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QAbstractScrollArea* handle_;
};

}  // namespace vorn_widgets::layout::scroll_aids
