#!/usr/bin/python3
"""Baseline for bench_stop_full_view: the time view at Stop drawn from the same data with matplotlib.

Runs BM_StopFullView of bench_stop_full_view (--cpp PATH), which also writes what its time view
then shows (the plot's size in pixels, its dpi and its traces); then draws those traces with
matplotlib (Agg) at the same size, from the arrays in memory to the drawn figure (a new figure,
one plot call per trace, the grid, canvas.draw()), as Stop goes from the captured series to the
drawn plot. Prints both medians and ours as a share of matplotlib's, in one line.

Run with /usr/bin/python3 (numpy and matplotlib from Debian).
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def ours_median_ms(program, dump):
    out = subprocess.run(
        [program, "--benchmark_filter=^BM_StopFullView/", "--benchmark_format=json",
         "--benchmark_report_aggregates_only=true", f"--dump_time_view={dump}"],
        check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            return b["real_time"]
    raise RuntimeError("no median in the benchmark's output")


def read_time_view(path):
    with open(path, "rb") as f:
        traces, width, height = np.fromfile(f, dtype=np.int32, count=3)
        dpi = np.fromfile(f, dtype=np.float64, count=1)[0]
        samples = int(np.fromfile(f, dtype=np.int32, count=1)[0])
        values = np.fromfile(f, dtype=np.float64, count=(traces + 1) * samples)
    values = values.reshape(traces + 1, samples)
    return int(width), int(height), float(dpi), values[0], values[1:]


def matplotlib_median_ms(width, height, dpi, t, series, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
        ax = fig.add_axes([0.1, 0.08, 0.87, 0.9])
        for y in series:
            ax.plot(t, y)
        ax.grid(True, color="gray", linestyle="--", linewidth=0.5)
        fig.canvas.draw()
        times.append((time.perf_counter() - start) * 1000)
        plt.close(fig)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", required=True, help="path of bench_stop_full_view")
    parser.add_argument("--repeats", type=int, default=3, help="matplotlib renderings")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "time_view.bin")
        ours = ours_median_ms(args.cpp, dump)
        width, height, dpi, t, series = read_time_view(dump)
    mpl = matplotlib_median_ms(width, height, dpi, t, series, args.repeats)
    print(f"stop_full_view {len(series)}x{t.size} at {width}x{height}: matplotlib median "
          f"{mpl:.1f} ms; ours median {ours:.1f} ms, {100 * ours / mpl:.1f} % of matplotlib",
          flush=True)


if __name__ == "__main__":
    main()
