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

// Records task ids from the worker thread. Read under the same lock: the worker's end, seen
// through Qt's own wait, orders nothing a race detector can see.
struct Journal {
    std::mutex mutex;
    std::vector<int> written;
    void add(int id) {
        std::lock_guard<std::mutex> lock(mutex);
        written.push_back(id);
    }
    std::vector<int> ids() {
        std::lock_guard<std::mutex> lock(mutex);
        return written;
    }
};

std::vector<bool> busy_states(const QSignalSpy& spy) {
    std::vector<bool> states;
    for (const auto& args : spy) states.push_back(args.at(0).toBool());
    return states;
}

}  // namespace

class ProcessThreadTest : public ::testing::Test {
protected:
    ProcessThreadTest() { worker.start(); }
    // A failed check must not leave the worker held, or its destructor would wait for ever.
    ~ProcessThreadTest() override { _release.release(); }

    // Queues a task that holds the worker until release() and logs id 0; returns once it runs.
    void occupy() {
        worker.add_task([this] {
            _started.release();
            _release.acquire();
            journal.add(0);
        });
        ASSERT_TRUE(_started.tryAcquire(1, WAIT_MS));
    }
    void release() { _release.release(); }

    ProcessThread worker;
    QSignalSpy spy{&worker, &ProcessThread::in_process};
    Journal journal;

private:
    QSemaphore _started, _release;
};

TEST_F(ProcessThreadTest, RunsQueuedTasksInOrderEachBracketedByInProcess) {
    occupy();
    // Arguments are bound when queued: later changes of the caller's variables do not reach them.
    int id = 1;
    QString label = "first";
    for (; id <= 3; ++id) {
        worker.add_task([this](int n, QString text) { journal.add(n * 10 + text.size()); }, id,
                        label);
        label += "+";
    }
    QSemaphore done;
    worker.add_task(&QSemaphore::release, &done, 1);
    release();
    ASSERT_TRUE(done.tryAcquire(1, WAIT_MS));
    worker.stop_thread();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids(), (std::vector<int>{0, 15, 26, 37}));
    EXPECT_EQ(busy_states(spy),
              (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
}

TEST_F(ProcessThreadTest, StopWhileBusyFinishesTheTaskAndDropsTheQueue) {
    occupy();
    worker.add_task(&Journal::add, &journal, 1);
    worker.add_task(&Journal::add, &journal, 2);

    worker.stop_thread();
    release();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids(), std::vector<int>{0});
    EXPECT_EQ(busy_states(spy), (std::vector<bool>{true, false}));
}

TEST_F(ProcessThreadTest, StopWhileIdleEndsWithinAFewPolls) {
    QSemaphore done;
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

TEST_F(ProcessThreadTest, FailingTaskIsLoggedAndTheWorkerGoesOn) {
    LogCapture log;
    QSemaphore done;
    worker.add_task([] { throw std::runtime_error("bad block"); });
    worker.add_task(&Journal::add, &journal, 1);
    worker.add_task(&QSemaphore::release, &done, 1);
    ASSERT_TRUE(done.tryAcquire(1, WAIT_MS));
    worker.stop_thread();
    ASSERT_TRUE(worker.wait(WAIT_MS));

    EXPECT_EQ(journal.ids(), std::vector<int>{1});
    EXPECT_EQ(busy_states(spy), (std::vector<bool>{true, false, true, false, true, false}));
    const QStringList lines = log.error_lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains("bad block")) << lines.front().toStdString();
}
