#include "vorn-ui/commands/actions.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>

namespace vorn_ui::commands {

namespace {

struct AppAction {
    std::string action;
    vorn_qt::actions::Handler handler;
};

std::vector<AppAction>& app_actions() {
    static std::vector<AppAction> list;
    return list;
}

constexpr const char* kCarries = "vorn_app_actions";

// A window hears the app-wide listeners as bubble handlers on its top-level widget, the last stop of every
// dispatch path in it; a window shown before a listener was registered gets it at once.
void give_to(QWidget* window, std::size_t from) {
    auto& list = app_actions();
    for (std::size_t i = from; i < list.size(); ++i)
        vorn_qt::actions::on_action(window, list[i].action, list[i].handler);
    window->setProperty(kCarries, static_cast<qulonglong>(list.size()));
}

class WindowWatch : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) give_to(w, w->property(kCarries).toULongLong());
        }
        return false;
    }
};

QuitCallback& quit_slot() {
    static QuitCallback slot;
    return slot;
}

}  // namespace

void declare_actions() {
    for (auto action : kActions) vorn_qt::actions::declare(action);
}

void bind_office_keys() {
    declare_actions();
    for (const auto& b : kOfficeBindings) vorn_qt::actions::keymap().bind(b.keys, b.action, b.context);
}

void on_app_action(std::string_view action, vorn_qt::actions::Handler handler) {
    static WindowWatch* watch = [] {
        auto* w = new WindowWatch;
        w->setParent(qApp);
        qApp->installEventFilter(w);
        return w;
    }();
    (void)watch;
    app_actions().push_back({std::string(action), std::move(handler)});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(kCarries).isValid() || w->isVisible())
            give_to(w, w->property(kCarries).toULongLong());
}

void set_quit_handler(QuitCallback callback) { quit_slot() = std::move(callback); }
QuitCallback quit_handler() { return quit_slot(); }

void quit_action() {
    // Our own reference keeps the callback alive even when it replaces the slot while it runs.
    if (QuitCallback callback = quit_slot()) {
        (*callback)();
        return;
    }
    // On the next turn of the event loop: a quit inside a menu's choice, while the menu still holds the
    // pointer, is otherwise dropped by the window system's termination.
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
}

void register_quit_action() {
    on_app_action("office::Quit", [] {
        quit_action();
        return true;
    });
}

}  // namespace vorn_ui::commands
