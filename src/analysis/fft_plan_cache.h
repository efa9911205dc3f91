#pragma once

#include <fftw3.h>

// Real-to-complex FFTW plans, one per transform length, made on first use and kept for the
// program's life. Making a plan is not thread-safe in FFTW, so it happens under a lock;
// executing a plan on other buffers (fftw_execute_dft_r2c) is, so any thread may use one.
// Buffers handed to a plan must come from fftw_malloc, as the plan's own did.
class FftPlanCache {
public:
    // The plan for real input of length n (n >= 1) and n / 2 + 1 complex outputs.
    static fftw_plan real_forward(int n);
};
