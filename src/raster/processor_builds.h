#pragma once

// The hottest drawing loops are built twice on x86-64 with GCC: for processors of the
// x86-64-v3 level (AVX2 and FMA, most of those made since 2015), which run them in about a
// quarter less time, and for any other; the loader picks the one the processor runs. What
// such a function calls inline is built with it. Sanitizer builds make one plain build: the
// loader runs the picking code before ThreadSanitizer is set up, and it would crash there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define FOR_EACH_PROCESSOR __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define FOR_EACH_PROCESSOR
#endif
// A function built into each of its callers' builds.
#define BUILT_WITH_CALLER __attribute__((always_inline)) inline
