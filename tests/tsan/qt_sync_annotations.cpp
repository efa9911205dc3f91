// Linked into every program of the ThreadSanitizer build (scripts/sanitize.sh tsan), never into
// the program itself. Qt's mutex and semaphore are compiled into libQt5Core without
// instrumentation and wait on futexes, so ThreadSanitizer cannot see that unlocking a QMutex
// orders everything before it with everything after the next lock. Each call that the
// project's code makes to them is redirected here by the linker (--wrap) and annotated: a
// release before the mutex is unlocked or the semaphore released, an acquire after the mutex
// is locked or the semaphore acquired. With that, a race reported on data guarded by a QMutex is
// a real one.
//
// The members are called as functions taking `this` first, as the C++ ABI passes it. The
// __real_ symbols are weak so that programs without Qt (CMake's compiler checks) still link.

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);

void __real__ZN6QMutex4lockEv(void* mutex) __attribute__((weak));
bool __real__ZN6QMutex7tryLockEi(void* mutex, int timeout) __attribute__((weak));
void __real__ZN6QMutex6unlockEv(void* mutex) __attribute__((weak));
void __real__ZN11QBasicMutex12lockInternalEv(void* mutex) __attribute__((weak));
bool __real__ZN11QBasicMutex12lockInternalEi(void* mutex, int timeout) __attribute__((weak));
void __real__ZN11QBasicMutex14unlockInternalEv(void* mutex) __attribute__((weak));
void __real__ZN10QSemaphore7acquireEi(void* semaphore, int n) __attribute__((weak));
bool __real__ZN10QSemaphore10tryAcquireEi(void* semaphore, int n) __attribute__((weak));
bool __real__ZN10QSemaphore10tryAcquireEii(void* semaphore, int n, int timeout)
    __attribute__((weak));
void __real__ZN10QSemaphore7releaseEi(void* semaphore, int n) __attribute__((weak));

// QMutex::lock, tryLock, unlock
void __wrap__ZN6QMutex4lockEv(void* mutex) {
    __real__ZN6QMutex4lockEv(mutex);
    __tsan_acquire(mutex);
}
bool __wrap__ZN6QMutex7tryLockEi(void* mutex, int timeout) {
    const bool locked = __real__ZN6QMutex7tryLockEi(mutex, timeout);
    if (locked) __tsan_acquire(mutex);
    return locked;
}
void __wrap__ZN6QMutex6unlockEv(void* mutex) {
    __tsan_release(mutex);
    __real__ZN6QMutex6unlockEv(mutex);
}

// The contended paths of the inline QBasicMutex::lock and unlock (its uncontended paths are
// inline atomics on the same address, which ThreadSanitizer sees).
void __wrap__ZN11QBasicMutex12lockInternalEv(void* mutex) {
    __real__ZN11QBasicMutex12lockInternalEv(mutex);
    __tsan_acquire(mutex);
}
bool __wrap__ZN11QBasicMutex12lockInternalEi(void* mutex, int timeout) {
    const bool locked = __real__ZN11QBasicMutex12lockInternalEi(mutex, timeout);
    if (locked) __tsan_acquire(mutex);
    return locked;
}
void __wrap__ZN11QBasicMutex14unlockInternalEv(void* mutex) {
    __tsan_release(mutex);
    __real__ZN11QBasicMutex14unlockInternalEv(mutex);
}

// QSemaphore::acquire, tryAcquire, release
void __wrap__ZN10QSemaphore7acquireEi(void* semaphore, int n) {
    __real__ZN10QSemaphore7acquireEi(semaphore, n);
    __tsan_acquire(semaphore);
}
bool __wrap__ZN10QSemaphore10tryAcquireEi(void* semaphore, int n) {
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEi(semaphore, n);
    if (acquired) __tsan_acquire(semaphore);
    return acquired;
}
bool __wrap__ZN10QSemaphore10tryAcquireEii(void* semaphore, int n, int timeout) {
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEii(semaphore, n, timeout);
    if (acquired) __tsan_acquire(semaphore);
    return acquired;
}
void __wrap__ZN10QSemaphore7releaseEi(void* semaphore, int n) {
    __tsan_release(semaphore);
    __real__ZN10QSemaphore7releaseEi(semaphore, n);
}
}
