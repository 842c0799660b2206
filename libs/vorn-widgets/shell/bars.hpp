#pragma once
// The bottom bar of an app window: a thin strip with a group of items on the left and one on the right, and
// its usual item (a short text and/or an icon, optionally clickable).
#include <QWidget>

#include <optional>
#include <string_view>

#include "vorn-widgets/primitives/icon_name.hpp"

class QHBoxLayout;

namespace vorn_widgets::typography::fit {
class Ellipsis;
}

namespace vorn_widgets::shell::bars {

class StatusBar : public QWidget {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);
    StatusBar& left(QWidget* w);
    StatusBar& right(QWidget* w);
    QWidget* left_group() const { return left_; }
    QWidget* right_group() const { return right_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* left_;
    QWidget* right_;
};

class StatusBarItem : public QWidget {
    Q_OBJECT
  public:
    explicit StatusBarItem(std::string_view id, QWidget* parent = nullptr);
    StatusBarItem& text(QString text);
    StatusBarItem& tooltip(QString tip);
    StatusBarItem& icon(primitives::IconName icon);
    StatusBarItem& child(QWidget* w);
    // Makes the item a button.
    StatusBarItem& clickable();
    bool is_clickable() const { return clickable_; }

  Q_SIGNALS:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void relabel();
    // Colours and font from the theme of the moment.
    void restyle();

    QHBoxLayout* row_;
    std::optional<QString> text_, tooltip_;
    std::optional<primitives::IconName> icon_;
    QWidget* icon_widget_ = nullptr;
    typography::fit::Ellipsis* label_ = nullptr;
    bool clickable_ = false;
};

}  // namespace vorn_widgets::shell::bars
