#!/usr/bin/python3
"""Baselines for bench_plot_render: the same data drawn by matplotlib and by pyqtgraph.

Renders 8 traces of 10000 points and 8 traces of 2.2 million points (as time series and as
X-Y paths) at 2000 x 1000 with matplotlib (Agg), timing full renderings with canvas.draw(),
and prints the median of each case.
Then pyqtgraph (on Qt 5, the offscreen platform unless QT_QPA_PLATFORM says otherwise) draws
each case in a 2000 x 1000 PlotWidget, as our widget pass does: each pass sets the scope's data
anew and fits the axes, or pans a capture's view a little, then repaints synchronously. It does
so with its own defaults (no antialiasing, no OpenGL), plain and in its fast mode (clip to view,
automatic peak downsampling, no finite check on every PlotDataItem). The fast mode thins an
X-Y path by sample index and clips it to the view as if x were sorted, which changes the
picture, so for X-Y paths it is printed but is not a like-for-like case.
Given the path of the bench_plot_render program (--cpp PATH), it runs that too, in the same
run, and prints the ratios matplotlib / ours, for our widget repaint and our pixmap rendering
(and, for X-Y paths, our widget repaint with the paths reduced on every repaint and stroked by
Qt, as they were first drawn, and with the reduction kept and stroked by Qt), and the ratios
pyqtgraph / our widget repaint.

Run with /usr/bin/python3 (numpy, matplotlib and pyqtgraph from Debian).
"""
import argparse
import json
import os
import statistics
import subprocess
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

TRACES = 8
SCOPE_POINTS = 10000
CAPTURE_POINTS = 2200000
SAMPLE_RATE = 20000.0


def scope_series(k):
    t = np.arange(SCOPE_POINTS) * 0.5 / (SCOPE_POINTS - 1)
    y = (k + 1) * np.sin(2 * np.pi * 4 * (k + 1) * t) + 0.1 * np.sin(2 * np.pi * 300 * t)
    return t, y


def capture_time_series(k):
    t = np.arange(CAPTURE_POINTS) / SAMPLE_RATE
    y = (1000 * (k + 1) * np.sin(2 * np.pi * 0.05 * (k + 1) * t)
         + 200 * (k + 1) * np.sin(2 * np.pi * (50 + k) * t))
    return t, y


def capture_path(k):
    t = np.arange(CAPTURE_POINTS) / SAMPLE_RATE
    x = 1000 * (k + 1) * np.cos(2 * np.pi * 0.02 * t + k) + 5 * np.sin(2 * np.pi * 170 * t)
    y = 1000 * (k + 1) * np.sin(2 * np.pi * 0.03 * t) + 5 * np.cos(2 * np.pi * 130 * t)
    return x, y


CASES = {
    "8x10000": (scope_series, 15),
    "8x2200000_time": (capture_time_series, 3),
    "8x2200000_xy": (capture_path, 3),
}


def render_median_ms(make, repeats):
    fig = plt.figure(figsize=(20, 10), dpi=100)
    ax = fig.add_axes([0.1, 0.08, 0.87, 0.9])
    for k in range(TRACES):
        x, y = make(k)
        ax.plot(x, y)
    ax.grid(True, color="gray", linestyle="--", linewidth=0.5)
    fig.canvas.draw()  # first draw sets up fonts and ticks, as the widget's first paint does
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fig.canvas.draw()
        times.append((time.perf_counter() - start) * 1000)
    plt.close(fig)
    return statistics.median(times)


def pyqtgraph_median_ms(make, repeats, fast):
    """Median of widget passes of pyqtgraph drawing the case, plain or in its fast mode."""
    # Qt 5 as our widget, not whichever binding pyqtgraph would find first.
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    os.environ.setdefault("PYQTGRAPH_QT_LIB", "PyQt5")
    import pyqtgraph as pg

    app = pg.mkQApp()
    widget = pg.PlotWidget()
    widget.resize(2000, 1000)
    widget.showGrid(x=True, y=True, alpha=0.5)
    items = []
    for k in range(TRACES):
        x, y = make(k)
        item = widget.plot(x, y, pen=pg.intColor(k, TRACES))
        if fast:
            item.setClipToView(True)
            item.setDownsampling(auto=True, method="peak")
            item.setSkipFiniteCheck(True)
        items.append(item)
    view = widget.getViewBox()
    scope = make is scope_series
    widget.show()
    widget.viewport().repaint()
    app.processEvents()
    if not scope:
        # A capture's view is panned, not fitted: the axes keep their scale from pass to pass.
        view.disableAutoRange()
        (lower, upper), _ = view.viewRange()
    times = []
    for k in range(repeats):
        start = time.perf_counter()
        if scope:
            # New y values each pass, as the scope's refresh sets them; the view fits them.
            for item in items:
                item.setData(item.xData, item.yData.copy())
            view.autoRange(padding=0)
        else:
            shift = (1e-3 if k % 2 == 0 else -1e-3) * (upper - lower)
            view.setXRange(lower + shift, upper + shift, padding=0)
        widget.viewport().repaint()
        app.processEvents()
        times.append((time.perf_counter() - start) * 1000)
    widget.close()
    widget.deleteLater()
    app.processEvents()
    return statistics.median(times)


def cpp_medians_ms(program, cases):
    """Medians of bench_plot_render per case: {name: {"widget": ms, "pixmap": ms}}."""
    pattern = "|".join(f"render/{name}(_pixmap|_stroked|_reused)?/" for name in cases)
    out = subprocess.run(
        [program, "--benchmark_format=json", "--benchmark_report_aggregates_only=true",
         f"--benchmark_filter={pattern}"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name = b["run_name"].split("/")[1]
            target = "widget"
            for suffix in ("_pixmap", "_stroked", "_reused"):
                if name.endswith(suffix):
                    name, target = name[: -len(suffix)], suffix[1:]
            medians.setdefault(name, {})[target] = b["real_time"]
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", help="path of bench_plot_render, to run in the same run")
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated case names")
    parser.add_argument("--no-pyqtgraph", action="store_true", help="matplotlib only")
    args = parser.parse_args()
    cases = args.cases.split(",")
    ours = cpp_medians_ms(args.cpp, cases) if args.cpp else {}
    for name in cases:
        make, repeats = CASES[name]
        mpl = render_median_ms(make, repeats)
        line = f"{name}: matplotlib median {mpl:.1f} ms"
        for target, ms in sorted(ours.get(name, {}).items(), reverse=True):
            line += f"; ours ({target}) median {ms:.1f} ms, ratio {mpl / ms:.1f}x"
        print(line, flush=True)
        if args.no_pyqtgraph:
            continue
        widget = ours.get(name, {}).get("widget")
        for fast in (False, True):
            mode = "fast mode" if fast else "plain"
            pqg = pyqtgraph_median_ms(make, repeats, fast)
            line = f"{name}: pyqtgraph ({mode}) median {pqg:.1f} ms"
            if widget:
                line += f", ours (widget) median {widget:.1f} ms, ratio {pqg / widget:.1f}x"
            if fast and name.endswith("_xy"):
                line += " (thins and clips the path as if x were sorted: not the same picture)"
            print(line, flush=True)


if __name__ == "__main__":
    main()
