#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QString>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "log_capture.h"
#include "process_thread.h"

namespace {

constexpr int WAIT_MS = 5000;

// Records task ids from the worker thread; read only after the worker has finished.
struct Journal {
    std::mutex mutex;
    std::vector<int> ids;
    void add(int id) {
        std::lock_guard<std::mutex> lock(mutex);
        ids.push_back(id);
    }
};

std::vector<bool> busy_states(const QSignalSpy& spy) {
    std::vector<bool> states;
    for (const auto& args : spy) states.push_back(args.at(0).toBool());
    return states;
}

}  // namespace

TEST(ProcessThread, RunsQueuedTasksInOrderEachBracketedByInProcess) {
    ProcessThread worker;
    QSignalSpy spy(&worker, &ProcessThread::in_process);
    Journal journal;
    QSemaphore started, release;
    worker.start();

    worker.add_task([&] {
        started.release();
        release.acquire();
        journal.add(0);
    });
    ASSERT_TRUE(started.tryAcquire(1, WAIT_MS));

    // Arguments are bound when queued: later changes of the caller's variables do not reach them.
    int id = 1;
    QString label = "first";
    for (; id <= 3; ++id) {
        worker.add_task([&journal](int n, QString text) { journal.add(n * 10 + text.size()); }, id,
                        label);
        label += "+";
    }
    QSemaphore done;
    worker.add_task(&QSemaphore::release, &done, 1);
    release.release();
    ASSERT_TRUE(done.tryAcquire(1, WAIT_MS));
    worker.stop_thread();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids, (std::vector<int>{0, 15, 26, 37}));
    EXPECT_EQ(busy_states(spy),
              (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
}

TEST(ProcessThread, StopWhileBusyFinishesTheTaskAndDropsTheQueue) {
    ProcessThread worker;
    QSignalSpy spy(&worker, &ProcessThread::in_process);
    Journal journal;
    QSemaphore started, release;
    worker.start();

    worker.add_task([&] {
        started.release();
        release.acquire();
        journal.add(0);
    });
    ASSERT_TRUE(started.tryAcquire(1, WAIT_MS));
    worker.add_task(&Journal::add, &journal, 1);
    worker.add_task(&Journal::add, &journal, 2);

    worker.stop_thread();
    release.release();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids, std::vector<int>{0});
    EXPECT_EQ(busy_states(spy), (std::vector<bool>{true, false}));
}

TEST(ProcessThread, StopWhileIdleEndsWithinAFewPolls) {
    ProcessThread worker;
    QSemaphore done;
    worker.start();
    worker.add_task(&QSemaphore::release, &done, 1);
    ASSERT_TRUE(done.tryAcquire(1, WAIT_MS));
    QThread::msleep(20);

    QElapsedTimer timer;
    timer.start();
    worker.stop_thread();
    ASSERT_TRUE(worker.wait(WAIT_MS));
    // One poll is 5 ms; the margin is for a loaded machine.
    EXPECT_LT(timer.elapsed(), 100);
}

TEST(ProcessThread, FailingTaskIsLoggedAndTheWorkerGoesOn) {
    LogCapture log;
    ProcessThread worker;
    QSignalSpy spy(&worker, &ProcessThread::in_process);
    Journal journal;
    QSemaphore done;
    worker.start();
    worker.add_task([] { throw std::runtime_error("bad block"); });
    worker.add_task(&Journal::add, &journal, 1);
    worker.add_task(&QSemaphore::release, &done, 1);
    ASSERT_TRUE(done.tryAcquire(1, WAIT_MS));
    worker.stop_thread();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids, std::vector<int>{1});
    EXPECT_EQ(busy_states(spy), (std::vector<bool>{true, false, true, false, true, false}));
    const QStringList lines = log.error_lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains("bad block")) << lines.front().toStdString();
}
