#!/usr/bin/python3
"""SciPy reference of the frequency response, compared with bench_frequency_response on the
very same data, numbers and time in one run.

Run with Debian's Python (it has NumPy and SciPy):

    /usr/bin/python3 bench/frequency_response_scipy.py \
        [--bench build/bench/bench_frequency_response] [--runs 7]

The bench writes the stand-in's excited axis (2 x 2.2 million int32 samples: velocity
reference u and actual velocity y) and its own spectra to temporary files. Here SciPy computes
what the response needs from the same samples: scipy.signal.welch of u and of y and
scipy.signal.csd of u and y (Hann, 8192-sample segments, 50 % overlap, mean removed per
segment, density scaling), then H1, coherence and unwrapped phase. It prints the largest
relative deviation of every spectrum from the bench's, then the median wall time of both sides
over the runs and their ratio.
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np
from scipy import signal

SAMPLES = 2200000
SEGMENT = 8192
RATE = 20000.0


def scipy_response(u, y):
    kwargs = dict(fs=RATE, window="hann", nperseg=SEGMENT, noverlap=SEGMENT // 2,
                  detrend="constant", scaling="density")
    f, p_uu = signal.welch(u, **kwargs)
    _, p_yy = signal.welch(y, **kwargs)
    _, p_uy = signal.csd(u, y, **kwargs)
    keep = (f > 0) & (p_uu > 0) & (p_yy > 0)
    h = p_uy[keep] / p_uu[keep]
    magnitude = 20 * np.log10(np.abs(h))
    phase = np.unwrap(np.angle(h)) * 180 / np.pi
    coherence = np.abs(p_uy[keep]) ** 2 / (p_uu[keep] * p_yy[keep])
    return f, p_uu, p_yy, p_uy, magnitude, phase, coherence


def relative_deviation(ours, theirs):
    scale = np.max(np.abs(theirs))
    return float(np.max(np.abs(ours - theirs)) / scale)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default="build/bench/bench_frequency_response")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        data_path = os.path.join(tmp, "signals.bin")
        result_path = os.path.join(tmp, "result.bin")
        json_path = os.path.join(tmp, "bench.json")
        subprocess.run([args.bench, "--write-data=" + data_path], check=True)
        subprocess.run([args.bench, "--write-result=" + result_path], check=True)
        samples = np.fromfile(data_path, dtype="<i4")
        u = samples[:SAMPLES].astype(np.float64)
        y = samples[SAMPLES:].astype(np.float64)
        ours = np.fromfile(result_path, dtype="<f8").reshape(5, -1)

        f, p_uu, p_yy, p_uy, *_ = scipy_response(u, y)
        print("largest deviation from SciPy, relative to the spectrum's largest value:")
        print("  frequency %.3g" % relative_deviation(ours[0], f))
        print("  p_uu      %.3g" % relative_deviation(ours[1], p_uu))
        print("  p_yy      %.3g" % relative_deviation(ours[2], p_yy))
        print("  p_uy      %.3g" % relative_deviation(ours[3] + 1j * ours[4], p_uy))

        # SciPy starts from the int32 samples as the program does.
        wall = []
        for _ in range(args.runs):
            start = time.perf_counter()
            scipy_response(samples[:SAMPLES], samples[SAMPLES:])
            wall.append(time.perf_counter() - start)
        scipy_median = statistics.median(wall)

        subprocess.run([args.bench, "--benchmark_repetitions=%d" % args.runs,
                        "--benchmark_out=" + json_path, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(json_path) as f_json:
            report = json.load(f_json)
        ours_median = next(e["real_time"] for e in report["benchmarks"]
                           if e.get("aggregate_name") == "median") * 1e-3

    print("median wall time, 2 x %d samples, %d-sample Hann segments (%d runs):"
          % (SAMPLES, SEGMENT, args.runs))
    print("  SciPy welch + welch + csd + H1: %.1f ms" % (scipy_median * 1e3))
    print("  WelchEstimator + FrequencyResponse: %.1f ms" % (ours_median * 1e3))
    print("  ratio SciPy / ours: %.2f" % (scipy_median / ours_median))


if __name__ == "__main__":
    main()
