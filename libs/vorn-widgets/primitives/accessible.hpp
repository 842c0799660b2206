#pragma once
// Accessibility roles for kit widgets whose role differs from what Qt infers for a plain QWidget: a widget
// given a role here reports it, with its accessible name and description, through QAccessible.
#include <QAccessible>

class QWidget;

namespace vorn_widgets::primitives {

void set_accessible_role(QWidget* widget, QAccessible::Role role);

}  // namespace vorn_widgets::primitives
