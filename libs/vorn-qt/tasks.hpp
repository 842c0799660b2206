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
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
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

    // `continuation(context, value)` on the UI thread, or `dropped()` when the context is gone.
    template <class C, class F, class D>
    QFuture<void> then(C* context, F&& continuation, D&& dropped) && {
        QPointer<C> guard(context);
        QFuture<void> next;
        if constexpr (std::is_void_v<T>) {
            next = future_.then(QCoreApplication::instance(), [guard, c = std::forward<F>(continuation),
                                                               d = std::forward<D>(dropped)]() mutable {
                if (guard)
                    c(guard.data());
                else
                    d();
            });
        } else {
            next = future_.then(
                QCoreApplication::instance(),
                [guard, c = std::forward<F>(continuation), d = std::forward<D>(dropped)](T value) mutable {
                    if (guard)
                        c(guard.data(), std::move(value));
                    else
                        d();
                });
        }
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
