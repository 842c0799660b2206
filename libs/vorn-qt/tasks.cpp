#include "vorn-qt/tasks.hpp"

#include <QThread>

namespace vorn_qt {

void Synchronizer::add(QFuture<void> future) {
    std::lock_guard lock(mutex_);
    // The quit hook is made with the first future spawned while an application exists.
    if (!hooked_ && QCoreApplication::instance()) {
        hooked_ = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), [this] { wait(); });
    }
    futures_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    futures_.append(std::move(future));
}

void Synchronizer::wait() {
    for (;;) {
        QList<QFuture<void>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(futures_);
        }
        if (batch.isEmpty()) return;
        // Work futures come before their continuations: waiting for the work blocks on its thread, and the
        // continuation it posted to the UI thread then runs inside processEvents.
        for (auto& f : batch) {
            while (!f.isFinished()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::yieldCurrentThread();
            }
        }
    }
}

std::size_t Synchronizer::pending() {
    std::lock_guard lock(mutex_);
    futures_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    return static_cast<std::size_t>(futures_.size());
}

Synchronizer& synchronizer() {
    static Synchronizer* s = new Synchronizer;
    return *s;
}

QThreadPool& general_pool() { return *QThreadPool::globalInstance(); }

SerialPool::SerialPool(std::string_view name, QObject* parent) : QThreadPool(parent) {
    setMaxThreadCount(1);
    setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

}  // namespace vorn_qt
