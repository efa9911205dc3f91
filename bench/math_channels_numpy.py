#!/usr/bin/python3
"""NumPy/SciPy reference of four math channels, timed against bench_math_channels in one run.

Run with Debian's Python (it has NumPy and SciPy):

    /usr/bin/python3 bench/math_channels_numpy.py [--bench build/bench/bench_math_channels]

The script has bench_math_channels write its frame (7 fields of 200000 int32 samples at 20 kHz)
and its four results, computes the same four channels here from the same arrays

    M1 ref1 - pos1                                  no filter
    M2 pos1 - pos2                                  derivative (numpy.gradient)
    M3 0.5 * (vel1 + vel2)                          integral (scipy.integrate.cumulative_trapezoid)
    M4 sqrt(ix1^2 + iy1^2)                          low-pass 100 Hz (scipy.signal.lfilter)

checks that both agree, times the Python side (median of many runs), then runs the benchmark
program and prints both medians and the ratio Python / program, of wall time and of the
thread's CPU time (the steadier figure on a busy machine).
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.integrate import cumulative_trapezoid
from scipy.signal import lfilter

FIELDS = 7
CHANNELS = 4
RATE = 20000.0
CUTOFF_HZ = 100.0


def math_channels(fields):
    ref1, pos1, pos2, vel1, vel2, ix1, iy1 = (f.astype(np.float64) for f in fields)
    dt = 1.0 / RATE
    m1 = ref1 - pos1
    # Central differences inside, one-sided at the ends, per second.
    m2 = np.gradient(pos1 - pos2, dt)
    m3 = cumulative_trapezoid(0.5 * (vel1 + vel2), dx=dt, initial=0)
    x = np.sqrt(ix1 ** 2 + iy1 ** 2)
    alpha = -math.expm1(-2 * math.pi * CUTOFF_HZ / RATE)
    # y[k] = alpha x[k] + (1 - alpha) y[k-1], started so that y[0] = x[0].
    m4, _ = lfilter([alpha], [1.0, -(1.0 - alpha)], x, zi=[(1.0 - alpha) * x[0]])
    return [m1, m2, m3, m4]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "bench_math_channels"))
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "frame.raw")
        subprocess.run([args.bench, "--write-frame=" + path], check=True)
        fields = np.fromfile(path, dtype="<i4").reshape(FIELDS, -1)
        theirs = np.fromfile(path + ".out", dtype="<f8").reshape(CHANNELS, -1)

    mine = math_channels(fields)
    for k in range(CHANNELS):
        scale = max(1.0, float(np.max(np.abs(mine[k]))))
        deviation = float(np.max(np.abs(mine[k] - theirs[k]))) / scale
        if not deviation < 1e-9:
            sys.exit(f"M{k + 1}: largest deviation {deviation:.3g} of the range")
    print(f"results agree: {CHANNELS} channels of {fields.shape[1]} samples")

    durations, cpu_durations = [], []
    for _ in range(args.runs):
        start, cpu_start = time.perf_counter(), time.thread_time()
        math_channels(fields)
        durations.append((time.perf_counter() - start) * 1e6)
        cpu_durations.append((time.thread_time() - cpu_start) * 1e6)
    python_us, python_cpu_us = statistics.median(durations), statistics.median(cpu_durations)

    result = subprocess.run([args.bench, "--benchmark_format=json"], check=True, capture_output=True, text=True)
    runs = json.loads(result.stdout)["benchmarks"]
    iterations = [r for r in runs if r.get("run_type") == "iteration"]
    program_us = statistics.median(r["median_us"] for r in iterations)
    program_cpu_us = statistics.median(r["cpu_median_us"] for r in iterations)
    print(f"math channels, wall   program {program_us / 1000:8.2f} ms   NumPy/SciPy {python_us / 1000:8.2f} ms   "
          f"ratio {python_us / program_us:6.1f}")
    print(f"math channels, CPU    program {program_cpu_us / 1000:8.2f} ms   NumPy/SciPy {python_cpu_us / 1000:8.2f} ms   "
          f"ratio {python_cpu_us / program_cpu_us:6.1f}")


if __name__ == "__main__":
    main()
