#!/usr/bin/python3
"""Report of a soak run (scripts/soak.sh): memory and CPU of the program over time, and the
integrity of what it exported.

Reads <dir>/samples.csv (elapsed_s, rss_kb, cpu_s: cumulative user+system CPU seconds),
<dir>/driver.json (what the window driver counted) and the exports under <dir>/data_saved.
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
        rows = [(float(r["elapsed_s"]), float(r["rss_kb"]), float(r["cpu_s"])) for r in csv.DictReader(f)]
    if len(rows) < 3:
        sys.exit(f"too few samples in {path}: {len(rows)}")
    return np.array(rows)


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


def main():
    out = pathlib.Path(sys.argv[1])
    samples = load_samples(out / "samples.csv")
    driver = json.loads((out / "driver.json").read_text())
    # Only the samples taken while the window streamed; the last ones may fall into its close.
    samples = samples[samples[:, 0] <= driver["seconds"]]
    t, rss_mb, cpu = samples[:, 0], samples[:, 1] / 1024.0, samples[:, 2]
    cpu_percent = np.diff(cpu) / np.diff(t) * 100.0

    settled = np.searchsorted(t, SETTLE_SECONDS)
    settled = min(settled, len(t) - 1)
    rss_start, rss_end = rss_mb[settled], rss_mb[-1]
    growth = (rss_end - rss_start) / rss_start
    scope = check_timestamps(out / "data_saved")
    trajectory = check_trajectory(out / "data_saved")

    checks = {
        f"RSS growth after the first minute under {RSS_GROWTH_LIMIT:.0%}": growth < RSS_GROWTH_LIMIT,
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
        f"- RSS at {t[settled]:.0f} s: {rss_start:.1f} MB; at the end: {rss_end:.1f} MB; growth {growth:+.2%}",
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
