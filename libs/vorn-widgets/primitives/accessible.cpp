#include "vorn-widgets/primitives/accessible.hpp"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace vorn_widgets::primitives {

namespace {

constexpr const char* role_property = "vorn_accessible_role";

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(role_property);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void set_accessible_role(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    widget->setProperty(role_property, static_cast<int>(role));
}

}  // namespace vorn_widgets::primitives
