#pragma once
// Background work and re-entry on the UI thread.
//
//   vorn_qt::spawn(pool, [] { return load(); })
//       .then(view, [](View* v, Result r) { v->show(r); }, [] { log("…: the view was gone"); });
//
// The work runs on `pool`; the continuation runs on the UI thread with the context object, or, when the
// context is gone by then, the `dropped` callback runs instead (the caller logs its line there). Every
// spawned future is kept by the synchronizer, which waits for them when the application quits, so no job
// outlives the globals it reads.
#include <QCoreApplication>
#include <QFuture>
#include <QFutureSynchronizer>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn_qt {

// Keeps pending futures; wait() blocks until every one has finished. Runs at the application's aboutToQuit.
class Synchronizer {
  public:
    void add(QFuture<void> future);
    void wait();
    std::size_t pending();

  private:
    std::mutex mutex_;
    QList<QFuture<void>> futures_;
    bool hooked_ = false;
};

Synchronizer& synchronizer();

// The shared pool of general background work.
QThreadPool& general_pool();

// A pool of exactly one thread: one per engine worker, so that engine work is serialised and never starves
// the general pool.
class SerialPool : public QThreadPool {
  public:
    explicit SerialPool(std::string_view name, QObject* parent = nullptr);
};

template <class T>
class Task {
  public:
    explicit Task(QFuture<T> future) : future_(std::move(future)) {}

    // `continuation(context, value)` on the UI thread, or `dropped()` when the context is gone; always
    // through the UI thread's loop, never inside this call. A watcher and not QFuture::then: attached to work
    // that is ending, Qt 6.4 runs a continuation inside then() or, when the two meet, twice.
    template <class C, class F, class D>
    QFuture<void> then(C* context, F&& continuation, D&& dropped) && {
        QPointer<C> guard(context);
        // Finished by the continuation; when the work threw, or the watcher went with the application, it
        // cancels itself as its last copy goes, so the synchronizer does not wait for it.
        auto back = std::make_shared<QPromise<void>>();
        back->start();
        QFuture<void> next = back->future();
        auto* watcher = new QFutureWatcher<T>;
        watcher->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, guard, back, c = std::forward<F>(continuation),
                          d = std::forward<D>(dropped)]() mutable {
                             watcher->deleteLater();
                             QFuture<T> done = watcher->future();
                             if (done.isCanceled()) return;  // the work threw: no result to hand over
                             if (!guard)
                                 d();
                             else if constexpr (std::is_void_v<T>)
                                 c(guard.data());
                             else if constexpr (std::is_copy_constructible_v<T>)
                                 c(guard.data(), done.result());  // a shared future keeps its result
                             else
                                 c(guard.data(), done.takeResult());
                             back->finish();
                         });
        watcher->setFuture(future_);
        synchronizer().add(next);
        return next;
    }

    QFuture<T>& future() { return future_; }

  private:
    QFuture<T> future_;
};

template <class F>
auto spawn(QThreadPool& pool, F&& work) -> Task<std::invoke_result_t<std::decay_t<F>>> {
    using T = std::invoke_result_t<std::decay_t<F>>;
    QFuture<T> future = QtConcurrent::run(&pool, std::forward<F>(work));
    synchronizer().add(QFuture<void>(future));
    return Task<T>(std::move(future));
}

}  // namespace vorn_qt
