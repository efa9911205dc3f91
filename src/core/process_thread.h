#pragma once

#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <tuple>
#include <utility>

// A worker thread that runs queued tasks one at a time, in queue order.
// Waiting for work is a short poll, so queuing never blocks the caller.
class ProcessThread : public QThread {
    Q_OBJECT

public:
    using Task = std::function<void()>;

    static constexpr int IDLE_POLL_MS = 5;

    explicit ProcessThread(QObject* parent = nullptr);
    // Stops the worker and waits for the task in hand; a task that never returns (a receive
    // loop) must be ended by its owner first.
    ~ProcessThread() override;

    // Queues task_func with copies of args taken now; a member function pointer takes the
    // object (pointer or shared_ptr) as its first argument. Callable from any thread.
    template <typename F, typename... Args>
    void add_task(F&& task_func, Args&&... args) {
        _push([func = std::forward<F>(task_func),
               bound = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            std::apply(func, bound);
        });
    }

    // Tasks queued and not yet taken. Callable from any thread.
    std::size_t pending();

    // Ends the run after the task in hand; queued tasks are dropped unrun.
    void stop_thread();
    // Waits until the run has ended (after stop_thread); everything the worker did is then
    // visible to the caller.
    void wait_finished();

signals:
    void in_process(bool busy);

protected:
    void run() override;

private:
    void _push(Task task);
    bool _take(Task& task);
    void _run_guarded(Task& task);

    std::atomic<bool> _running{true};
    std::mutex _queue_mutex;
    std::deque<Task> _task_queue;
};
