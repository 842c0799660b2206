/*
 * Names widgets through their objectName and finds them again by a path of such names, walking up
 * the parents for a log text and down the children for a search.
 */
#include "vorn-qt/ids.hpp"

#include <QStringList>
#include <QWidget>

namespace vorn_qt::ids {

void set_id(QObject* object, std::string_view id) {
    object->setObjectName(QString::fromUtf8(id.data(), static_cast<int>(id.size())));
}

QString indexed(std::string_view name, std::size_t index) {
    return QString::fromUtf8(name.data(), static_cast<int>(name.size())) + QLatin1Char('[') +
           QString::number(index) + QLatin1Char(']');
}

QString debug_id(const QObject* object) {
    QStringList names;
    for (const QObject* o = object; o; o = o->parent())
        if (!o->objectName().isEmpty()) names.prepend(o->objectName());
    return names.join(QLatin1Char('/'));
}

QWidget* find(QWidget* root, std::string_view path) {
    QWidget* at = root;
    const auto steps = QString::fromUtf8(path.data(), static_cast<int>(path.size())).split(QLatin1Char('/'));
    for (const QString& step : steps) {
        if (!at) return nullptr;
        // findChild searches all descendants, so unnamed layers need no step. The root's own name
        // is not part of the path.
        at = at->findChild<QWidget*>(step);
    }
    return at;
}

}  // namespace vorn_qt::ids
