#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

// Happens-before edges that the program gets from Qt's own locks: a worker's end is ordered
// with the return of QThread::wait, and a queued call with its run on the receiver's thread,
// by mutexes inside libQt5Core. Qt is not built for ThreadSanitizer, so under it those edges
// are invisible and every access on either side looks like a race; these calls state them.
// Outside a ThreadSanitizer build they compile to nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
inline void order_before(const void* address) {
    __tsan_release(const_cast<void*>(address));
}
inline void order_after(const void* address) {
    __tsan_acquire(const_cast<void*>(address));
}
#else
inline void order_before(const void*) {}
inline void order_after(const void*) {}
#endif

namespace thread_order_detail {
// One address for every queued call.
inline const char queued_calls = 0;

// The call as Qt keeps it: moved into the slot object Qt allocates, run on the receiver's
// thread, destroyed on whichever thread lets it go last. Each step is ordered after the one
// before it, as Qt's own reference count and event queue order them.
template <typename F>
class QueuedCall {
public:
    explicit QueuedCall(F&& call) : _call(std::move(call)) {}
    QueuedCall(QueuedCall&& other) : _call(std::move(other._call)) { order_before(&queued_calls); }
    QueuedCall(const QueuedCall&) = delete;
    QueuedCall& operator=(const QueuedCall&) = delete;
    QueuedCall& operator=(QueuedCall&&) = delete;
    ~QueuedCall() { order_after(&queued_calls); }

    void operator()() {
        order_after(&queued_calls);
        _call();
        order_before(&queued_calls);
    }

private:
    F _call;
};
}  // namespace thread_order_detail

// Runs `call` on the thread of `receiver`, from its event loop (a queued call from any
// thread); dropped if the receiver is destroyed first.
template <typename F>
void queue_call(QObject* receiver, F call) {
    QMetaObject::invokeMethod(receiver, thread_order_detail::QueuedCall<F>(std::move(call)),
                              Qt::QueuedConnection);
}
