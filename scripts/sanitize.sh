#!/usr/bin/env bash
# Builds the project with a sanitizer in its own folder and runs the whole test suite under it.
#   bash scripts/sanitize.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   bash scripts/sanitize.sh tsan   ThreadSanitizer, in build-tsan/
# Any report fails the test that caused it. JOBS (default 2) sets the build and test parallelism;
# extra arguments go to ctest (for example -R Stream).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MODE="${1:-asan}"
shift || true
JOBS="${JOBS:-2}"

case "$MODE" in
    asan)
        BUILD_DIR="$ROOT/build-asan"
        FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_leaks=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
        ;;
    tsan)
        BUILD_DIR="$ROOT/build-tsan"
        FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
        # Qt's QMutex and QSemaphore, annotated for ThreadSanitizer (see the source).
        mkdir -p "$BUILD_DIR"
        ANNOTATIONS="$BUILD_DIR/qt_sync_annotations.o"
        g++ -c -O1 -fPIC -fsanitize=thread "$ROOT/tests/tsan/qt_sync_annotations.cpp" -o "$ANNOTATIONS"
        WRAPPED=(_ZN6QMutex4lockEv _ZN6QMutex7tryLockEi _ZN6QMutex6unlockEv
                 _ZN11QBasicMutex12lockInternalEv _ZN11QBasicMutex12lockInternalEi
                 _ZN11QBasicMutex14unlockInternalEv _ZN10QSemaphore7acquireEi
                 _ZN10QSemaphore10tryAcquireEi _ZN10QSemaphore10tryAcquireEii
                 _ZN10QSemaphore7releaseEi)
        LINK_FLAGS="$FLAGS $ANNOTATIONS $(printf -- '-Wl,--wrap=%s ' "${WRAPPED[@]}")"
        # Qt and the C++ library are not built for ThreadSanitizer: the memory they touch through
        # intercepted calls (memcpy, free, pthread objects) is ordered by their own atomics, which it
        # cannot see, so those calls are not checked (ignore_noninstrumented_modules). Every access
        # the project's own code makes is.
        export TSAN_OPTIONS="suppressions=$ROOT/tests/tsan.supp:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1"
        ;;
    *)
        echo "usage: $0 asan|tsan [ctest arguments]" >&2
        exit 2
        ;;
esac

"$ROOT/scripts/install_deps.sh"
# The sanitizer options are exported before the build too: building runs the test programs to
# list their tests.
nice -n 10 cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSC_BUILD_BENCH=OFF -DOSC_BUILD_FUZZ=OFF \
    -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="${LINK_FLAGS:-$FLAGS}" >/dev/null
nice -n 10 cmake --build "$BUILD_DIR" -j"$JOBS"
cd "$BUILD_DIR"
# Sanitized programs run several times slower: the time-out per test is raised accordingly.
QT_QPA_PLATFORM=offscreen nice -n 10 ctest --output-on-failure -j"$JOBS" --timeout 1800 "$@"
