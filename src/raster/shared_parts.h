#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A second thread kept for sharing the parts of a job with the thread that runs it: both take
// the next part not yet taken until none is left, so neither waits on the other for more than
// the part the other is finishing. The thread is started with the first job and sleeps
// between jobs; a job it has not woken for by the time the caller has done every part is
// taken back.
class SharedParts {
public:
    SharedParts() = default;
    ~SharedParts();
    SharedParts(const SharedParts&) = delete;
    SharedParts& operator=(const SharedParts&) = delete;

    // Runs job(part, worker) once for each part from 0 to parts - 1, worker 0 on the calling
    // thread and 1 on the second, and returns when all have run. Jobs do not throw.
    void run(int parts, const std::function<void(int part, int worker)>& job);

private:
    void _serve();
    // Takes parts until none is left.
    void _take_parts(int worker);

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _posted, _finished;
    const std::function<void(int, int)>* _job = nullptr;
    int _parts = 0;
    std::atomic<int> _next{0};
    bool _pending = false;  // posted, and the second thread not yet at it
    bool _working = false;  // the second thread at it
    bool _stopping = false;
};
