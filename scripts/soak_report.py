#!/usr/bin/python3
"""Report of a soak run (scripts/soak.sh): memory and CPU of the program over time, and the
integrity of what it exported.

Reads <dir>/samples.csv (elapsed_s, epoch_s, rss_kb, cpu_s: cumulative user+system CPU seconds),
<dir>/driver.json (what the window driver counted, and when each capture cycle began) and the
exports under <dir>/data_saved.
Writes <dir>/report.md and <dir>/soak.png; exits non-zero when a check fails.
"""
import csv
import json
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

# Memory is compared from the end of the first minute: start-up allocations are not growth.
SETTLE_SECONDS = 60.0
RSS_GROWTH_LIMIT = 0.05


def load_samples(path):
    with open(path, newline="") as f:
        rows = [(float(r["epoch_s"]), float(r["rss_kb"]), float(r["cpu_s"])) for r in csv.DictReader(f)]
    if len(rows) < 3:
        sys.exit(f"too few samples in {path}: {len(rows)}")
    return np.array(rows)


def cycle_memory(t, rss_mb, bounds, cycle_s):
    """Peak and low RSS of the first whole capture cycle that begins after the first minute and
    of the last whole cycle. RSS rises and falls with the capture, so only like points of the
    cycle compare. None when the run holds fewer than two such cycles (or a cycle no sample)."""
    # The end of the run cuts the last cycle short unless it falls on a cycle's start; the
    # driver's once-a-second steps may make a cycle a little shorter.
    cycles = [(a, b) for a, b in zip(bounds, bounds[1:]) if a >= SETTLE_SECONDS and b - a > cycle_s - 1]
    if len(cycles) < 2:
        return None
    result = []
    for a, b in (cycles[0], cycles[-1]):
        inside = rss_mb[(t >= a) & (t < b)]
        if inside.size == 0:
            return None
        result.append({"span": (a, b), "peak": inside.max(), "low": inside.min()})
    return result


def check_timestamps(folder):
    """Every scope export holds one frame: its time stamps must count up by one."""
    results = []
    for export in sorted(p for p in folder.glob("data_*") if not p.name.startswith("data_2D_")):
        stamps = np.fromfile(export / "Метка_времени.dat", dtype="<i4")
        steps = np.diff(stamps.astype(np.int64))
        ok = stamps.size > 0 and bool(np.all(steps == 1))
        results.append((export.name, stamps.size, int(stamps[0]) if stamps.size else None, ok))
    return results


def check_trajectory(folder):
    """Every trajectory export holds eight series of one length (four when X and Y are one axis)."""
    results = []
    for export in sorted(folder.glob("data_2D_*")):
        sizes = {p.name: p.stat().st_size for p in export.glob("*.dat")}
        ok = len(sizes) in (4, 8) and len(set(sizes.values())) == 1
        results.append((export.name, len(sizes), max(sizes.values(), default=0) // 4, ok))
    return results


def span(cycle):
    return f"{cycle['span'][0]:.0f}-{cycle['span'][1]:.0f} s"


def main():
    out = pathlib.Path(sys.argv[1])
    samples = load_samples(out / "samples.csv")
    driver = json.loads((out / "driver.json").read_text())
    # Times on the driver's clock; only the samples taken while the window streamed (the first
    # ones fall into its start-up, the last ones into its close).
    bounds = driver["cycle_bounds_s"]
    samples[:, 0] -= driver["clock_start_epoch_s"]
    samples = samples[(samples[:, 0] >= 0) & (samples[:, 0] <= bounds[-1])]
    if len(samples) < 3:
        sys.exit(f"too few samples while the window streamed: {len(samples)}")
    t, rss_mb, cpu = samples[:, 0], samples[:, 1] / 1024.0, samples[:, 2]
    cpu_percent = np.diff(cpu) / np.diff(t) * 100.0

    # Raw figures, for reference: the first minute's end and the run's end may fall at unlike
    # points of the capture cycle.
    settled = min(np.searchsorted(t, SETTLE_SECONDS), len(t) - 1)
    rss_start, rss_end = rss_mb[settled], rss_mb[-1]
    growth = (rss_end - rss_start) / rss_start
    cycles = cycle_memory(t, rss_mb, bounds, driver["capture_cycle_s"])
    if cycles:
        first, last = cycles
        peak_growth = (last["peak"] - first["peak"]) / first["peak"]
        low_growth = (last["low"] - first["low"]) / first["low"]
    scope = check_timestamps(out / "data_saved")
    trajectory = check_trajectory(out / "data_saved")

    checks = {
        f"RSS growth after the first minute under {RSS_GROWTH_LIMIT:.0%} (peak and low of the first "
        "whole capture cycle after it against the last cycle's)":
            cycles is not None and peak_growth < RSS_GROWTH_LIMIT and low_growth < RSS_GROWTH_LIMIT,
        "no block lost or doubled (time stamps of all observed frames continue each other)":
            driver["timestamp_faults"] == 0 and driver["frames_observed"] > 0,
        "every block taken was parsed (last time stamp + 1 = 2000 x blocks taken)":
            driver["records_parsed"] == 2000 * driver["blocks_taken"],
        "scope exports present, time stamps consecutive": bool(scope) and all(r[3] for r in scope),
        "trajectory exports present, series of one length": bool(trajectory) and all(r[3] for r in trajectory),
        "trajectory capture followed start, pause, start and stop": driver["capture_cycles"] > 0,
    }

    fig, (ax_rss, ax_cpu) = plt.subplots(2, 1, sharex=True, figsize=(9, 6))
    ax_rss.plot(t / 60.0, rss_mb)
    ax_rss.axvline(SETTLE_SECONDS / 60.0, color="gray", linestyle="--", linewidth=0.8)
    for cycle in cycles or []:
        ax_rss.axvspan(cycle["span"][0] / 60.0, cycle["span"][1] / 60.0, color="gray", alpha=0.15)
    ax_rss.set_ylabel("RSS, MB")
    ax_rss.grid(True, linestyle=":")
    ax_cpu.plot(t[1:] / 60.0, cpu_percent)
    ax_cpu.set_ylabel("CPU, % of one core")
    ax_cpu.set_xlabel("time, min")
    ax_cpu.grid(True, linestyle=":")
    fig.suptitle("Zemrik Oscilloscope soak")
    fig.tight_layout()
    fig.savefig(out / "soak.png", dpi=100)

    lines = [
        "# Soak report",
        "",
        f"- duration: {t[-1] / 60.0:.1f} min, {len(t)} samples",
    ]
    if cycles:
        lines += [
            f"- RSS over the capture cycle {span(first)} / the last cycle {span(last)}: "
            f"peak {first['peak']:.1f} / {last['peak']:.1f} MB, growth {peak_growth:+.2%}; "
            f"low {first['low']:.1f} / {last['low']:.1f} MB, growth {low_growth:+.2%}",
        ]
    else:
        lines += ["- RSS by capture cycle: the run holds fewer than two whole cycles after the first minute"]
    lines += [
        f"- RSS at {t[settled]:.0f} s: {rss_start:.1f} MB; at the end: {rss_end:.1f} MB; growth {growth:+.2%} "
        "(raw: the two may fall at unlike points of the capture cycle)",
        f"- RSS peak: {rss_mb.max():.1f} MB",
        f"- CPU (% of one core): median {np.median(cpu_percent):.1f}, 95th percentile "
        f"{np.percentile(cpu_percent, 95):.1f}, max {cpu_percent.max():.1f}",
        f"- blocks taken: {driver['blocks_taken']}, records parsed: {driver['records_parsed']}, "
        f"frames observed: {driver['frames_observed']}, time stamp faults: {driver['timestamp_faults']}",
        f"- blocks per second: {driver['blocks_taken'] / t[-1]:.2f} (the stream brings 10)",
        f"- trajectory capture cycles that followed start, pause, start, stop: {driver['capture_cycles']}",
        f"- scope exports: {len(scope)}; trajectory exports: {len(trajectory)}",
        "",
        "| check | result |",
        "|---|---|",
    ]
    lines += [f"| {name} | {'pass' if ok else 'FAIL'} |" for name, ok in checks.items()]
    lines += ["", "| scope export | samples | first time stamp | consecutive |", "|---|---|---|---|"]
    lines += [f"| {n} | {s} | {f} | {'yes' if ok else 'NO'} |" for n, s, f, ok in scope]
    lines += ["", "![RSS and CPU](soak.png)", ""]
    (out / "report.md").write_text("\n".join(lines))
    print("\n".join(lines))
    sys.exit(0 if all(checks.values()) else 1)


if __name__ == "__main__":
    main()
