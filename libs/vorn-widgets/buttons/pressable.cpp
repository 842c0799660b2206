/*
 * Turns mouse and keyboard input into clicks and describes the control to assistive technology.
 * The event handlers keep raw hover and press flags, which the getters combine with the mode, and
 * both kinds of input end in click. set_mode is where the mode changes, and it brings the enabled
 * flag, focus policy, cursor and description into line. An accessibility factory wraps a Pressable
 * in an adapter that asks the control for its role, state and value.
 */
#include "vorn-widgets/buttons/pressable.hpp"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <mutex>

#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_widgets::buttons {

namespace {

class PressableAccessible : public QAccessibleWidget {
  public:
    explicit PressableAccessible(Pressable* w) : QAccessibleWidget(w, w->a11y_role()) {}
    QAccessible::State state() const override {
        auto s = QAccessibleWidget::state();
        // Starts from Qt's own widget state, so a subclass adds its flags and need not repeat the
        // common ones.
        control()->a11y_state(s);
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return control()->a11y_value();
        return QAccessibleWidget::text(t);
    }
    QAccessible::Role role() const override { return control()->a11y_role(); }

  private:
    // The cast holds because the factory creates this adapter for a Pressable and nothing else.
    Pressable* control() const { return static_cast<Pressable*>(widget()); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* p = qobject_cast<Pressable*>(object)) return new PressableAccessible(p);
    // Null lets Qt go on to other factories for widgets that are not a Pressable.
    return nullptr;
}

}  // namespace

Pressable::Pressable(QWidget* parent) : QWidget(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    // mode_ starts as Inert, so this call is what makes a new control clickable and a tab stop.
    set_mode(Mode::Active);
}

void Pressable::set_mode(Mode mode) {
    // Set again at every refresh of a pane: only a change paints the pane again.
    const bool changed = mode != mode_ || (mode != Mode::Active && pressed_);
    mode_ = mode;
    setEnabled(mode != Mode::Disabled);
    setFocusPolicy(mode == Mode::Active || mode == Mode::Busy ? Qt::TabFocus : Qt::NoFocus);
    switch (mode) {
        case Mode::Active:
            setCursor(Qt::PointingHandCursor);
            break;
        case Mode::Disabled:
            setCursor(Qt::ForbiddenCursor);
            break;
        default:
            unsetCursor();
            break;
    }
    setAccessibleDescription(mode == Mode::Disabled ? i18n::tr("state.unavailable") : QString());
    // Drops a press under way, so a release that comes after the mode is Active again does not
    // click.
    if (mode != Mode::Active) pressed_ = false;
    if (changed) update();
}

void Pressable::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void Pressable::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void Pressable::mousePressEvent(QMouseEvent* e) {
    // QWidget's handler ignores the event, which passes it on to the parent.
    if (e->button() != Qt::LeftButton || mode_ != Mode::Active) return QWidget::mousePressEvent(e);
    pressed_ = true;
    // A press can arrive without an enter event before it, and pressed() needs the hover flag too,
    // so it is taken from the position.
    hovered_ = rect().contains(e->position().toPoint());
    update();
}

void Pressable::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    update();
    // Letting go outside the control cancels the click. The press flag is already cleared, so
    // click handlers see a released control.
    if (mode_ == Mode::Active && rect().contains(e->position().toPoint())) click();
}

void Pressable::keyPressEvent(QKeyEvent* e) {
    const bool activates =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Key repeats are left out, so holding Space gives one click.
    if (mode_ == Mode::Active && activates && !e->isAutoRepeat()) {
        click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Pressable::focusInEvent(QFocusEvent* e) {
    update();
    QWidget::focusInEvent(e);
}

void Pressable::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

void Pressable::click() {
    on_click();
    Q_EMIT clicked();
}

}  // namespace vorn_widgets::buttons
