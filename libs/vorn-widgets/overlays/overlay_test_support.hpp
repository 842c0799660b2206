#pragma once
// What the overlay tests share: a window that counts the Escape presses reaching it (an overlay's Escape
// must stop before it) and a mouse press sent to a widget.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vorn_widgets::overlays::overlay_test {

class EscapeCountingWindow : public QWidget {
  public:
    int escapes = 0;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) ++escapes;
    }
};

// A press (and its release) of `button` at `at` in `w`.
inline void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

}  // namespace vorn_widgets::overlays::overlay_test
