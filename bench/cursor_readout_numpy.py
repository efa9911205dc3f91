#!/usr/bin/python3
"""NumPy reference of the cursor readout, timed against bench_cursor_readout in one run.

Run with Debian's Python (it has NumPy):

    /usr/bin/python3 bench/cursor_readout_numpy.py [--bench build/bench/bench_cursor_readout]

The script has bench_cursor_readout write its frame (8 channels of 200000 int32 samples at
20 kHz) and its own figures, computes the same figures here between the same cursors (per
channel: value at A and B, B-A, min, max, range, mean, RMS in displayed units; the step figures
of the chosen channel), checks that both agree, times the NumPy computation (median of many
runs), then runs the benchmark program and prints its medians and the ratios:

- readout: NumPy median / program median (at least 10 wanted);
- drag: the overlay-only repaint of a cursor drag against 1/20 of a full repaint of the same
  2.2-million-point view and against the repaint of an empty plot of the same size.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

CHANNELS = 8


def crossing(t0, u0, t1, u1, level):
    return t1 if u1 == u0 else t0 + (level - u0) / (u1 - u0) * (t1 - t0)


def readout(frame, scales, times, a, b, step_channel):
    """The readout's figures: statistics of every channel and the step figures of one."""
    lo, hi = min(a, b), max(a, b)
    stats = []
    for k in range(CHANNELS):
        y = frame[k, lo:hi + 1].astype(np.float64) * scales[k]
        at_a, at_b = frame[k, a] * scales[k], frame[k, b] * scales[k]
        y_min, y_max = y.min(), y.max()
        stats.append([at_a, at_b, at_b - at_a, y_min, y_max, y_max - y_min, y.mean(),
                      np.sqrt(np.mean(y * y))])

    y = frame[step_channel - 1, a:b + 1].astype(np.float64) * scales[step_channel - 1]
    t = times[a:b + 1]
    tail = max(1, int(len(y) * 0.02))
    y0, y_inf = y[0], y[-tail:].mean()
    u = (y - y0) / (y_inf - y0)
    i10 = int(np.argmax(u >= 0.1))
    i90 = int(np.argmax(u >= 0.9))
    rise = (crossing(t[i90 - 1], u[i90 - 1], t[i90], u[i90], 0.9) -
            crossing(t[i10 - 1], u[i10 - 1], t[i10], u[i10], 0.1))
    peak = int(np.argmax(u))
    overshoot = max(0.0, (u[peak] - 1) * 100)
    peak_time = t[peak] - t[0] if u[peak] > 1 else None
    outside = np.flatnonzero(np.abs(u - 1) > 0.02)
    last = int(outside[-1])
    settling = None
    if last < len(u) - 1:
        edge = 1.02 if u[last] > 1 else 0.98
        settling = crossing(t[last], u[last], t[last + 1], u[last + 1], edge) - t[0]
    return stats, [rise, overshoot, peak_time, settling]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "bench_cursor_readout"))
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "frame.raw")
        subprocess.run([args.bench, "--write-frame=" + path], check=True)
        with open(path + ".json") as f:
            theirs = json.load(f)
        samples = theirs["samples"]
        frame = np.fromfile(path, dtype="<i4").reshape(CHANNELS, samples)

    times = np.arange(samples) / theirs["rate"]
    scales = [c["scale"] for c in theirs["channels"]]
    a, b, step_channel = theirs["index_a"], theirs["index_b"], theirs["step_channel"]

    stats, step = readout(frame, scales, times, a, b, step_channel)
    for k in range(CHANNELS):
        if not np.allclose(stats[k], theirs["channels"][k]["stats"], rtol=1e-9, atol=1e-9):
            sys.exit(f"channel {k + 1}: NumPy {stats[k]} vs program {theirs['channels'][k]['stats']}")
    for name, mine, program in zip(["rise", "overshoot", "peak", "settling"], step, theirs["step"]):
        if (mine is None) != (program is None) or (mine is not None and abs(mine - program) > 1e-9 * max(1, abs(mine))):
            sys.exit(f"step {name}: NumPy {mine} vs program {program}")
    print(f"figures agree: 8 channels, step {dict(zip(['rise_s', 'overshoot_pct', 'peak_s', 'settling_s'], step))}")

    durations = []
    for _ in range(args.runs):
        start = time.perf_counter()
        readout(frame, scales, times, a, b, step_channel)
        durations.append((time.perf_counter() - start) * 1e6)
    numpy_us = statistics.median(durations)

    result = subprocess.run([args.bench, "--benchmark_format=json"], check=True, capture_output=True, text=True)
    runs = json.loads(result.stdout)["benchmarks"]

    def program_median(name):
        values = [r["median_us"] for r in runs
                  if r.get("run_type") == "iteration" and r["run_name"].split("/")[0] == name]
        return statistics.median(values)

    readout_us = program_median("BM_readout")
    drag_us = program_median("BM_drag")
    full_us = program_median("BM_full_repaint")
    empty_us = program_median("BM_empty_repaint")
    print(f"readout   program {readout_us:10.1f} us   NumPy {numpy_us:10.1f} us   ratio {numpy_us / readout_us:6.1f}")
    bound = max(full_us / 20, empty_us)
    print(f"drag      {drag_us:10.1f} us   full repaint {full_us:10.1f} us (1/20: {full_us / 20:.1f})   "
          f"empty repaint {empty_us:10.1f} us   drag / bound {drag_us / bound:.2f}")


if __name__ == "__main__":
    main()
