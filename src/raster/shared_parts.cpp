/*
 * Runs a job's parts on the calling thread and on one helper thread started lazily, dealing out
 * part numbers through an atomic counter. The mutex guards the job pointer and the flags that hand
 * a job over. `_posted` wakes the helper for a job or a stop, and `_finished` tells the caller the
 * helper is done.
 */
#include "shared_parts.h"

SharedParts::~SharedParts() {
    // An object that never ran a job has no thread to stop.
    if (!_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _posted.notify_one();
    _thread.join();
}

void SharedParts::run(int parts, const std::function<void(int, int)>& job) {
    if (parts <= 0) return;
    // The helper starts on the first call and lives until the destructor.
    if (!_thread.joinable()) _thread = std::thread([this] { _serve(); });
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _job = &job;
        _parts = parts;
        _next.store(0, std::memory_order_relaxed);
        _pending = true;
    }
    _posted.notify_one();
    // The caller works as worker 0 alongside the helper instead of waiting idle.
    _take_parts(0);
    std::unique_lock<std::mutex> lock(_mutex);
    // Not woken yet: every part is done, and the job is taken back.
    _pending = false;
    // The helper may still be inside its last part, so `_job` stays valid until it reports done.
    _finished.wait(lock, [this] { return !_working; });
    _job = nullptr;
}

void SharedParts::_take_parts(int worker) {
    for (int part = _next.fetch_add(1, std::memory_order_relaxed); part < _parts;
         part = _next.fetch_add(1, std::memory_order_relaxed))
        (*_job)(part, worker);
}

void SharedParts::_serve() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // The predicate also catches a job posted before the helper reached this wait.
        _posted.wait(lock, [this] { return _stopping || _pending; });
        if (_stopping) return;
        _pending = false;
        // Claiming the job and marking it worked on under one lock means `run` either sees
        // `_working` and waits, or has already cleared `_pending` so the helper skips it.
        _working = true;
        lock.unlock();
        _take_parts(1);
        lock.lock();
        _working = false;
        _finished.notify_one();
    }
}
