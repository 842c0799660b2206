#pragma once
// `NumberInput`: the field for one number: a text field with a grip and an optional label that change the
// value when dragged sideways (one step per 6 px), up and down steppers, and the up and down keys.
//
//     auto* before = new NumberInput("props-space-before", 6.0, pane);
//     before->set_range(0, 283);
//     before->set_precision(1);
//     before->set_size(buttons::Size::Small);
//     before->set_on_commit([pane](double pt) { pane->apply_spacing(pt); });
//     ...
//     before->set_value(new_spacing);   // the owner passes every new value back
//
// The field never keeps a value of its own against the owner's: the owner learns of new values through the
// handlers and passes them back with `set_value`. A value passed while the user is typing takes effect at
// once but is written into the text only when the field loses focus.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/number_value.hpp"

namespace vorn_widgets::forms {

class Input;
class NumberStepper;
class ScrubHandle;

namespace text {
class TextInput;
}

class NumberInput : public QWidget {
    Q_OBJECT
  public:
    using Handler = std::function<void(double)>;

    NumberInput(std::string_view id, double value, QWidget* parent = nullptr);
    ~NumberInput() override;

    // The owner's value.
    void set_value(double value);
    // Both ends included. An empty range (min > max, or a NaN bound) is refused: it is logged, the field is
    // disabled and keeps its value and its last good range until a range that holds a number arrives.
    void set_range(double min, double max);
    // A step that is not positive stops the program ("number step {} must be positive").
    void set_step(double step);
    void set_precision(unsigned precision);
    void set_size(buttons::Size size);
    // Drawn before the field; it is a drag handle too.
    void set_label(std::optional<QString> label);
    void set_accessible_label(QString label);
    // Text drawn after the grip, inside the field.
    void set_prefix(std::optional<QString> prefix);
    // Drawn before the steppers; the field takes ownership.
    void set_suffix(QWidget* suffix);
    // Marks the value as mixed: the field shows no number, and `text` is its accessible name when no
    // accessible label is set.
    void set_mixed(std::optional<QString> text);
    // Every accepted typed value and every commit.
    void set_on_input(Handler handler);
    // Every commit: Enter or focus loss, a stepper press, an up or down key, each move of a drag.
    void set_on_commit(Handler handler);

    const Numeric& numeric() const { return *numeric_; }
    Input* field() const { return field_; }
    text::TextInput* text_input() const;
    // The label handle (null without a label), the grip and the steppers.
    QWidget* label_handle() const;
    QWidget* grip() const;
    NumberStepper* stepper(bool up) const { return up ? up_ : down_; }
    // The range given last was empty and is refused.
    bool range_refused() const { return refused_; }

  private:
    // Brings the state in step with the options: adopts a new owner value, and writes it into the text once
    // the input is not focused.
    void sync();
    void refresh_labels();
    void refresh_steppers();
    void refresh_width_sample();
    void refresh_suffix_height();
    void step_by(int steps);
    void scrub(std::optional<std::pair<qreal, double>>& origin, qreal x);
    QString field_text() const;

    Numeric* numeric_;
    Input* field_;
    ScrubHandle* label_ = nullptr;
    ScrubHandle* grip_;
    QWidget* prefix_box_;
    QWidget* prefix_text_ = nullptr;
    QWidget* suffix_box_;
    QWidget* suffix_ = nullptr;
    NumberStepper* up_;
    NumberStepper* down_;

    double value_;
    double min_ = std::numeric_limits<double>::lowest();
    double max_ = std::numeric_limits<double>::max();
    double step_ = 1.0;
    unsigned precision_ = 0;
    std::optional<QString> mixed_;
    QString accessible_label_;
    Handler on_input_, on_commit_;
    bool refused_ = false;
};

// One stepper button: a half-height box with a chevron, `hover` under the pointer; disabled it is drawn at
// 0.4 opacity and takes no clicks. A press never takes keyboard focus, so it does not commit the text by
// blur.
class NumberStepper : public QWidget {
    Q_OBJECT
  public:
    NumberStepper(std::string_view id, bool up, QWidget* parent);
    void set_enabled(bool enabled);
    bool enabled() const { return enabled_; }
    QSize sizeHint() const override;

    static constexpr qreal disabled_opacity = 0.4;

  Q_SIGNALS:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    bool up_;
    bool enabled_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
};

// A box that changes the number when dragged sideways: the grip and the label. The drag's origin is the
// pointer's x and the current value at the drag's first move.
class ScrubHandle : public QWidget {
    Q_OBJECT
  public:
    using Move = std::function<void(std::optional<std::pair<qreal, double>>& origin, qreal x)>;
    ScrubHandle(std::string_view id, QWidget* content, Move move, QWidget* parent);
    QWidget* content() const { return content_; }

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    QWidget* content_;
    Move move_;
    bool dragging_ = false;
    std::optional<std::pair<qreal, double>> origin_;
};

}  // namespace vorn_widgets::forms
