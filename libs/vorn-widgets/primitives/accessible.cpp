#include "vorn-widgets/primitives/accessible.hpp"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace vorn_widgets::primitives {

namespace {

constexpr const char* role_property = "vorn_accessible_role";

// The role is read at every ask, so a widget that becomes a button later (a status item made clickable)
// reports it through the interface already handed out.
class RoleWidget : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::Role role() const override {
        return static_cast<QAccessible::Role>(widget()->property(role_property).toInt());
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(role_property);
    if (!role.isValid()) return nullptr;
    return new RoleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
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
