#pragma once
// The pointer and keyboard behaviour every clickable control of the kit shares, and how it describes itself
// to assistive technology:
//     class Chip : public Pressable { ... QAccessible::Role a11y_role() const override { ... } };
// `Active` controls show the pointing hand, track hover and press, are tab stops that a mouse press does not
// focus (so pressing a button leaves keyboard focus where it was), and emit `clicked` on a click or on Space
// or Enter while focused. `Busy` keeps the tab stop and nothing else; `Disabled` takes no focus and no
// clicks, shows the not-allowed cursor and carries "Unavailable" as its description; `Inert` is a plain box.
#include <QAccessible>
#include <QWidget>

namespace vorn_widgets::buttons {

class Pressable : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { Active, Busy, Disabled, Inert };

    explicit Pressable(QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    bool hovered() const { return mode_ == Mode::Active && hovered_; }
    bool pressed() const { return mode_ == Mode::Active && pressed_ && hovered_; }

    // What the accessibility tree reads; the name is the widget's accessibleName.
    virtual QAccessible::Role a11y_role() const { return QAccessible::Button; }
    virtual void a11y_state(QAccessible::State&) const {}
    virtual QString a11y_value() const { return {}; }

    // 0.45, the opacity a disabled control is painted at.
    static constexpr qreal disabled_opacity = 0.45;

  Q_SIGNALS:
    void clicked();

  protected:
    void set_mode(Mode mode);
    // Runs on a click of an active control, before `clicked` is emitted.
    virtual void on_click() {}

    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    void click();
    Mode mode_ = Mode::Inert;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace vorn_widgets::buttons
