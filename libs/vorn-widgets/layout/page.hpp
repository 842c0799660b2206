#pragma once
// The page frame of an app window: a bar on top, a bar at the bottom and between them an optional side
// element beside the content column.
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace vorn_widgets::layout::page {

class AppShell : public QWidget {
    Q_OBJECT
  public:
    explicit AppShell(QWidget* parent = nullptr);
    AppShell& top_bar(QWidget* w);
    AppShell& side(QWidget* w);
    AppShell& bottom_bar(QWidget* w);
    AppShell& child(QWidget* w);
    QWidget* middle() const { return middle_; }
    QWidget* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QVBoxLayout* root_;
    QWidget* middle_;
    QWidget* column_;
    QWidget* side_ = nullptr;
};

}  // namespace vorn_widgets::layout::page
