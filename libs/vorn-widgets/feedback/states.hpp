#pragma once
// The placeholder of an area with nothing to show yet: an icon in a round badge, a title, an optional hint,
// an optional monospaced detail and optional actions, centred; it rises 8 px while fading in over 320 ms.
#include <QWidget>

#include <string_view>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

class QVBoxLayout;
class QHBoxLayout;

namespace vorn_widgets::feedback {

class EmptyState : public QWidget {
  public:
    EmptyState(std::string_view id, primitives::IconName icon, QString title, QWidget* parent = nullptr);
    void set_hint(QString hint);
    void set_detail(QString detail);
    void add_action(QWidget* action);

    // The entrance's eased value: the opacity; the content sits (1 − value) × 8 px low.
    float entrance() const { return entrance_.value(); }

    static constexpr int max_text_width = 320;

  protected:
    void showEvent(QShowEvent*) override;

  private:
    QVBoxLayout* column_;
    QVBoxLayout* text_;
    QHBoxLayout* actions_ = nullptr;
    bool shown_ = false;
    motion::Animation entrance_;
};

}  // namespace vorn_widgets::feedback
