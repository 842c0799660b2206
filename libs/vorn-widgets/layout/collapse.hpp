#pragma once
// A section that shows or hides its content, animating its height between the content's natural height and
// zero; a closed, settled section drops its content from the layout.
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "vorn-widgets/motion/animation.hpp"

namespace vorn_widgets::layout::collapse {

// What the section remembers between changes.
struct Fold {
    std::chrono::nanoseconds changed_at{0};
    std::uint64_t changes = 0;  // 0: never toggled, nothing animates
    float height = 0;           // the content's last measured natural height
    bool open = false;
};

class Collapsible : public QWidget {
    Q_OBJECT
  public:
    Collapsible(std::string_view id, QWidget* content, bool open, QWidget* parent = nullptr);
    void set_open(bool open);
    const Fold& fold() const { return fold_; }
    bool settled() const;
    // The body's height now.
    int body_height() const;
    QWidget* content() const { return content_; }

    static constexpr std::chrono::milliseconds duration{200};

  protected:
    bool event(QEvent* event) override;

  private:
    void apply();
    void measure();

    QWidget* content_;
    Fold fold_;
    motion::Animation animation_;
};

}  // namespace vorn_widgets::layout::collapse
