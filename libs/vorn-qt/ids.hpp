#pragma once
// Element ids are objectNames: a widget's id is its own name ("doc-insert-table-go"), a child's id is its
// name under its parent ("spinner"), and the i-th of a kind is "name[i]". Tests and logs find and name
// widgets by these.
#include <QString>

#include <cstddef>
#include <string_view>

class QObject;
class QWidget;

namespace vorn_qt::ids {

void set_id(QObject* object, std::string_view id);
// "name[i]".
QString indexed(std::string_view name, std::size_t index);
// The debug form of an id in log lines: the named ancestors and the object, joined by "/".
QString debug_id(const QObject* object);
// The widget under `root` found by a path of ids separated by "/": each step is a descendant of the one
// before. Nullptr when a step has no match.
QWidget* find(QWidget* root, std::string_view path);

}  // namespace vorn_qt::ids
