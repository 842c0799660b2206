// The fatal report's dialog. The only QtWidgets code of the platform services: the window process links it,
// the engine worker never links this library.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vorn-platform/graphics.hpp"
#include "vorn-platform/startup.hpp"

namespace vorn_platform::startup {

namespace {

// How long a UI thread that runs elsewhere gets to start showing the dialog; a UI thread that is stuck
// (waiting for the failing thread, say) must not keep the process from ending.
constexpr auto kUiThreadAnswers = std::chrono::seconds(2);

void show_box(const QString& title, const QString& body) {
    QMessageBox box(QMessageBox::Critical, title, body, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // the message is shown as it is, never as markup
    box.exec();
}

// A Qt failure while the report is shown (no display to connect to) must still end with status 1, and its
// noise would only follow the report on stderr.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) ::_exit(1);
}

}  // namespace

void show_fatal_dialog(std::string_view title_text, std::string_view body_text) {
    const QString title = QString::fromUtf8(title_text.data(), static_cast<qsizetype>(title_text.size()));
    const QString body = QString::fromUtf8(body_text.data(), static_cast<qsizetype>(body_text.size()));
    QCoreApplication* running = QCoreApplication::instance();
    // Off-screen platforms have nobody who could close the dialog.
    auto offscreen = [](const QString& platform) {
        return platform.startsWith(QLatin1String("offscreen")) ||
               platform.startsWith(QLatin1String("minimal"));
    };
    if (!running) {
        if (offscreen(qEnvironmentVariable("QT_QPA_PLATFORM")) || graphics::missing_display()) return;
        qInstallMessageHandler(quiet_qt_messages);
        static int argc = 1;
        static char name[] = "vorn";
        static char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        show_box(title, body);
        return;
    }
    if (!qobject_cast<QApplication*>(running)) return;  // widgets need a widget application
    if (offscreen(QGuiApplication::platformName())) return;
    if (QThread::currentThread() == running->thread()) {
        show_box(title, body);
        return;
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        int state = 0;  // 0 waiting for the UI thread, 1 shown, 2 closed
    };
    auto shared = std::make_shared<Shared>();
    auto set = [shared](int state) {
        std::lock_guard g(shared->mutex);
        shared->state = state;
        shared->changed.notify_all();
    };
    QMetaObject::invokeMethod(
        running,
        [set, title, body] {
            set(1);
            show_box(title, body);
            set(2);
            // The UI thread must not go back to its loop: closing the last window quits it, and the program's
            // main would then end the process with a status of its own before the failing thread exits
            // with 1.
            ::_exit(1);
        },
        Qt::QueuedConnection);
    std::unique_lock g(shared->mutex);
    if (!shared->changed.wait_for(g, kUiThreadAnswers, [&] { return shared->state != 0; })) return;
    shared->changed.wait(g, [&] { return shared->state == 2; });
}

}  // namespace vorn_platform::startup
