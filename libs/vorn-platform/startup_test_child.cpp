// The program that the fatal report's tests start: each mode ends the process the way a failed start does.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "vorn-platform/startup.hpp"

using namespace vorn_platform;

namespace {

// Unbuffered, because `fatal` ends in _exit, which would drop text still held in a stdio buffer.
void out(const std::string& text) { (void)!::write(STDOUT_FILENO, text.data(), text.size()); }

// Reports the error dialog on stdout when it shows, then presses its OK button.
class DialogWatch : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(object);
        if (box && event->type() == QEvent::Show) {
            out("dialog icon=" + std::to_string(box->icon()) + " buttons=" +
                std::to_string(box->buttons().size()) + " title=" + box->windowTitle().toStdString() +
                " format=" + std::to_string(box->textFormat()) + "\n" + box->text().toStdString() + "\n--\n");
            // The click waits for the event loop: exec shows the box before it starts its own
            // loop, so a click inside the Show event would come too early to end it.
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        }
        // The event goes on to the box, which still has to show itself.
        return false;
    }
};

// Needs an existing application; the filter has no parent and lives until the process ends.
void watch_dialogs() { QCoreApplication::instance()->installEventFilter(new DialogWatch); }

[[noreturn]] void throw_on_a_thread() {
    // An exception that leaves a thread's function calls std::terminate on that thread, so join
    // does not return.
    std::thread([] { throw std::runtime_error("boom"); }).join();
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::string message = argc > 2 ? argv[2] : "a launch argument has no place: x";
    if (std::getenv("VORN_CHILD_LOG")) {
        // As the program's main does it.
        if (auto started = startup::start_logging(vorn::AppKind::Doc); !started)
            startup::fatal(vorn::AppKind::Doc, "logging did not start: " + started.error().message);
    }
    if (mode == "fatal") startup::fatal(vorn::AppKind::Doc, message);
    if (mode == "panic-early") {
        startup::install_early_panic_hook(vorn::AppKind::Doc);
        throw_on_a_thread();
    }
    if (mode == "panic-late") {
        startup::install_early_panic_hook(vorn::AppKind::Doc);
        startup::mark_first_frame();
        throw_on_a_thread();
    }
    if (mode == "dialog-no-app") {
        // The application is created inside show_fatal_dialog, out of reach from here; Qt runs
        // this routine while constructing it.
        qAddPreRoutine(watch_dialogs);
        startup::fatal(vorn::AppKind::Doc, message);
    }
    if (mode == "dialog-ui-thread" || mode == "dialog-other-thread") {
        QApplication app(argc, argv);
        watch_dialogs();
        if (mode == "dialog-ui-thread")
            QTimer::singleShot(0, &app, [&] { startup::fatal(vorn::AppKind::Doc, message); });
        else
            std::thread([&] { startup::fatal(vorn::AppKind::Doc, message); }).detach();
        app.exec();
    }
    // An unknown mode or a finished event loop ends here, with a status distinct from the 1 of
    // `fatal`.
    return 2;
}
