#pragma once
// Messages in the colours of their kind: a `Banner` strip above an area's content (icon, message, optional
// action link and dismiss button) and an `InlineMessage` line inside a form or panel. Neither keeps state:
// a dismissed banner stays until its owner removes it.
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "vorn-widgets/feedback/message_kind.hpp"

class QLabel;

namespace vorn_widgets::buttons {
class IconButton;
}

namespace vorn_widgets::feedback {

// The small transparent close button of banners, with its id; it calls `on_press`.
buttons::IconButton* dismiss_button(std::string_view id, std::function<void()> on_press, QWidget* parent);

class Banner : public QWidget {
  public:
    Banner(std::string_view id, QString message, MessageKind kind, QWidget* parent = nullptr);
    // A link-style button ("action") after the message.
    void set_action(QString label, std::function<void()> handler);
    // Adds the dismiss button ("dismiss") at the right edge.
    void set_on_dismiss(std::function<void()> on_dismiss);

    MessageKind kind() const { return kind_; }
    int minimum_height() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    MessageKind kind_;
    QWidget* content_;
    QWidget* dismiss_ = nullptr;
};

class InlineMessage : public QWidget {
  public:
    InlineMessage(QString text, MessageKind kind, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

  private:
    QLabel* label_;
};

}  // namespace vorn_widgets::feedback
