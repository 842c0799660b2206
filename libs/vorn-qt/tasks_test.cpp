/*
 * Checks that work on a pool hands its result to a continuation on the UI thread, or reports it
 * dropped when the context is gone, and that the synchronizer waits for both. Continuations need a
 * running event loop, which the tests drive through wait_until, the synchronizer's wait or exec().
 * A `release` flag holds the work back where the order of events matters. Jobs write to locals by
 * reference, so a test must not return before they end.
 */
#include "vorn-qt/tasks.hpp"

#include <QThread>
#include <QTimer>

#include "vorn-qt/testing/gui_test.hpp"

namespace {
class Tasks : public vorn_qt::testing::GuiTest {};

TEST_F(Tasks, ResultReentersTheUiThreadWithItsContext) {
    QObject view;
    QThread* worker_thread = nullptr;
    QThread* continued_on = nullptr;
    int got = 0;
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [&] {
                       worker_thread = QThread::currentThread();
                       return 42;
                   })
        .then(
            &view,
            [&](QObject* v, int value) {
                EXPECT_EQ(v, &view);
                continued_on = QThread::currentThread();
                got = value;
            },
            [] { ADD_FAILURE() << "dropped"; });
    // `got` needs no lock: the continuation sets it on this thread, while wait_until processes
    // events.
    ASSERT_TRUE(wait_until([&] { return got == 42; }));
    EXPECT_NE(worker_thread, QThread::currentThread());
    EXPECT_EQ(continued_on, QThread::currentThread());
}

TEST_F(Tasks, ResultForAGoneContextIsDropped) {
    auto* view = new QObject;
    std::atomic<bool> release{false};
    bool dropped = false, continued = false;
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [&] {
                       while (!release) QThread::yieldCurrentThread();
                       return 1;
                   })
        .then(
            view, [&](QObject*, int) { continued = true; }, [&] { dropped = true; });
    // The work is still held at this point, so the context is certain to be gone when the result
    // arrives.
    delete view;
    release = true;
    ASSERT_TRUE(wait_until([&] { return dropped; }));
    EXPECT_FALSE(continued);
}

TEST_F(Tasks, WorkThatEndedBeforeItsContinuationWasAttachedStillComesBackThroughTheLoop) {
    QObject view;
    bool continued = false;
    auto task = vorn_qt::spawn(vorn_qt::general_pool(), [] { return 3; });
    while (!task.future().isFinished()) QThread::yieldCurrentThread();
    // then() can be called on an rvalue only, hence the move of the named task.
    std::move(task).then(
        &view, [&](QObject*, int) { continued = true; }, [] { ADD_FAILURE() << "dropped"; });
    // Not inside the spawner's own call: what it does after spawning comes first.
    EXPECT_FALSE(continued);
    ASSERT_TRUE(wait_until([&] { return continued; }));
}

TEST_F(Tasks, SerialPoolRunsOneJobAtATimeAndTheSynchronizerWaits) {
    vorn_qt::SerialPool pool("lok worker 1");
    EXPECT_EQ(pool.maxThreadCount(), 1);
    std::atomic<int> running{0}, most{0}, done{0};
    for (int i = 0; i < 4; ++i)
        vorn_qt::spawn(pool, [&] {
            int now = ++running;
            most = std::max(most.load(), now);
            // Gives a second job time to overlap; with two threads `most` could reach 2.
            for (int k = 0; k < 1000; ++k) QThread::yieldCurrentThread();
            --running;
            ++done;
        });
    // Also keeps the captured locals alive until the four jobs are done.
    vorn_qt::synchronizer().wait();
    EXPECT_EQ(done, 4);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(vorn_qt::synchronizer().pending(), 0u);
}

TEST_F(Tasks, QuittingWaitsForPendingWork) {
    std::atomic<bool> release{false}, done{false};
    QObject view;
    bool continued = false;
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [&] {
                       while (!release) QThread::yieldCurrentThread();
                       // Keeps the work busy for a while after the release, so that quitting has
                       // something to wait for.
                       for (int k = 0; k < 20000; ++k) QThread::yieldCurrentThread();
                       done = true;
                       return 7;
                   })
        .then(
            &view, [&](QObject*, int) { continued = true; }, [] {});
    // The work is still running when the loop quits; its continuation can only have run inside the wait.
    QTimer::singleShot(0, qApp, [&] {
        release = true;
        QCoreApplication::quit();
    });
    // The signal runs the hook that the synchronizer connected when it was given a future, and
    // that hook calls wait().
    QCoreApplication::exec();  // emits aboutToQuit on the way out
    EXPECT_TRUE(done);
    EXPECT_TRUE(continued);
    EXPECT_EQ(vorn_qt::synchronizer().pending(), 0u);
}

}  // namespace
