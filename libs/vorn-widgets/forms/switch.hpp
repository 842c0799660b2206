#pragma once
// The kit's on/off switch: a 32 × 18 px pill with a round thumb, optionally followed by a label. It shows the
// owner's value: a click logs "switch {id}: on|off" and emits `toggled` with the opposite of the value shown;
// when the owner passes a new value the thumb springs across over 200 ms while track and thumb colours blend.
#include <chrono>
#include <optional>
#include <string_view>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::forms {

class Switch : public buttons::Pressable {
    Q_OBJECT
  public:
    Switch(std::string_view id, bool on, QWidget* parent = nullptr);

    // The owner's value; a change starts the slide.
    void set_on(bool on);
    void set_label(std::optional<QString> label);
    // The accessible name used when no label is set.
    void set_accessible_label(std::optional<QString> label);
    void set_disabled(bool disabled);

    bool on() const { return on_; }
    // What is drawn at the clock's current time: the thumb's left margin in the track (0 to 14 px), the
    // thumb's and the track's colours.
    qreal thumb_margin() const;
    theme::Hsla thumb_color() const;
    theme::Hsla track_color() const;

    QSize sizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::CheckBox; }
    void a11y_state(QAccessible::State& s) const override;

    static constexpr std::chrono::milliseconds slide{200};

  Q_SIGNALS:
    void toggled(bool value);

  protected:
    void on_click() override;
    void paintEvent(QPaintEvent*) override;

  private:
    float progress() const;
    void refresh_name();

    bool on_;
    std::optional<QString> label_, accessible_label_;
    motion::Changes changes_;
    std::uint64_t count_ = 0;
    std::chrono::nanoseconds started_{0};
};

}  // namespace vorn_widgets::forms
