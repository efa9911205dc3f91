#!/usr/bin/python3
"""The recording viewer's reader against what an engineer would do instead, in one run.

Run with Debian's Python (it has NumPy, h5py and matplotlib):

    /usr/bin/python3 bench/recording_viewer_h5py.py --recording <10-minute.h5>
        [--recording <another length.h5>] [--bench build/bench/bench_recording_viewer]

Write the recordings first with the recorder's writer, e.g.

    build/bench/bench_recording_viewer --write-recording=/work/tmp/rec10 --seconds=600

Ours: bench_recording_viewer opens each recording and draws the same 8 fields over all of it at
2000 pixel columns (median of 5), then times zoom and pan steps at every level and jumps to
places not read before. The baseline, on the first recording: h5py opens it, reads the 8 fields
whole into NumPy arrays, and matplotlib (Agg) draws them over their time axis on a 2000 x 1000
pixel figure. The ratio is printed.
"""

import argparse
import json
import os
import subprocess
import sys
import time

import h5py
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

DRAWN = ["Позиция_Ось_1", "Позиция_Ось_2", "Скорость_Ось_1", "Скорость_Ось_2",
         "Выход_регулятора_Ось_1", "Измеренный_ток_X_Ось_1", "DIN_0_Серво", "Метка_времени"]


def baseline(path):
    start = time.perf_counter()
    with h5py.File(path, "r") as f:
        rate = int(f.attrs["rate_hz"])
        series = [f["fields/" + name][:] for name in DRAWN]
    t = np.arange(len(series[0])) / rate
    read_s = time.perf_counter() - start
    fig = plt.figure(figsize=(20, 10), dpi=100)
    ax = fig.add_subplot(1, 1, 1)
    for y in series:
        ax.plot(t, y, linewidth=1)
    fig.canvas.draw()
    plt.close(fig)
    return read_s, time.perf_counter() - start


def ours(bench, recordings):
    command = [bench, "--benchmark_format=json"] + ["--recording=" + r for r in recordings]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out)["benchmarks"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--recording", action="append", required=True)
    parser.add_argument("--bench", default=os.path.join("build", "bench", "bench_recording_viewer"))
    args = parser.parse_args()

    runs = ours(args.bench, args.recording)
    whole = {}
    for run in runs:
        label = run.get("label", "")
        name = run["name"].split("/")[0]
        if name == "BM_open_and_draw_whole":
            if run.get("aggregate_name") != "median":
                continue
            whole.setdefault(label, []).append(run["real_time"] / 1000.0)
            print("open + draw 8 fields over %s (%.1f min): median %.3f s"
                  % (label, run["minutes"], run["real_time"] / 1000.0))
        else:
            print("%s %s: %d steps, median %.1f ms, max %.1f ms, peak RSS %.0f MB"
                  % (name, label, run.get("steps", 0), run["step_ms_median"],
                     run["step_ms_max"], run["peak_rss_mb"]))

    first = args.recording[0]
    read_s, total_s = baseline(first)
    ours_s = whole[os.path.basename(first)][0]
    print("baseline h5py + NumPy + matplotlib on %s: %.2f s (reading %.2f s)"
          % (os.path.basename(first), total_s, read_s))
    print("ours %.3f s: %.0fx faster" % (ours_s, total_s / ours_s))
    return 0


if __name__ == "__main__":
    sys.exit(main())
