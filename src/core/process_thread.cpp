#include "process_thread.h"

#include <exception>

#include "logger.h"
#include "thread_order.h"

ProcessThread::ProcessThread(QObject* parent) : QThread(parent) {}

ProcessThread::~ProcessThread() {
    stop_thread();
    wait_finished();
}

void ProcessThread::wait_finished() {
    wait();
    order_after(this);
}

void ProcessThread::stop_thread() {
    _running = false;
}

void ProcessThread::_push(Task task) {
    std::lock_guard<std::mutex> lock(_queue_mutex);
    _task_queue.push_back(std::move(task));
}

std::size_t ProcessThread::pending() {
    std::lock_guard<std::mutex> lock(_queue_mutex);
    return _task_queue.size();
}

bool ProcessThread::_take(Task& task) {
    std::lock_guard<std::mutex> lock(_queue_mutex);
    if (_task_queue.empty()) return false;
    task = std::move(_task_queue.front());
    _task_queue.pop_front();
    return true;
}

void ProcessThread::run() {
    while (_running) {
        Task task;
        if (!_take(task)) {
            msleep(IDLE_POLL_MS);
            continue;
        }
        if (!_running) break;
        emit in_process(true);
        _run_guarded(task);
        // Release the task's bound arguments (a block, a client) before reporting idle.
        task = nullptr;
        emit in_process(false);
    }
    order_before(this);
}

// A task that fails is logged and the worker goes on with the next one: one bad block must
// not silence the worker (and with it parsing or drawing) for the rest of the session.
void ProcessThread::_run_guarded(Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        qCCritical(logger()).noquote() << "Task failed on worker thread:" << e.what();
    } catch (...) {
        qCCritical(logger()).noquote() << "Task failed on worker thread with an unknown error";
    }
}
