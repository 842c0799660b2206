#pragma once
// What the controls' tests share: the pointer resting on a widget, and an option record from its value and
// label.
#include <QApplication>
#include <QEnterEvent>

#include "vorn-widgets/forms/option.hpp"

namespace vorn_widgets::test {

// Delivers the enter event a pointer moving onto `w` gives.
inline void hover(QWidget* w) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &enter);
}

inline forms::SelectOption option(QString value, QString label, bool disabled = false) {
    forms::SelectOption o;
    o.value = std::move(value);
    o.label = std::move(label);
    o.disabled = disabled;
    return o;
}

}  // namespace vorn_widgets::test
