#!/usr/bin/python3
"""Report of a chaos run (scripts/chaos.sh): the faults the stand-in made, the exports checked
against what it sent, and the program's memory and CPU.

Reads <dir>/samples.csv, <dir>/driver.json, <dir>/standin.log (one "fault: ..." line per fault)
and <dir>/export_check.log (one line per export, then a JSON summary).
Writes <dir>/report.md; exits non-zero when a frame is wrong or memory grew past the bound.
"""
import collections
import csv
import json
import pathlib
import sys

# RSS may rise at most this much above its start (a burst's backlog is bounded).
RSS_GROWTH_LIMIT_MB = 512
# The start is taken once the window is up and streaming, not at the process's first page.
START_AFTER_S = 5.0


def main(out):
    out = pathlib.Path(out)
    with open(out / "samples.csv", newline="") as f:
        rows = [(float(r["elapsed_s"]), float(r["rss_kb"]) / 1024, float(r["cpu_s"])) for r in csv.DictReader(f)]
    if len(rows) < 3:
        sys.exit("too few samples")
    driver = json.loads((out / "driver.json").read_text())
    faults = collections.Counter()
    for line in (out / "standin.log").read_text().splitlines():
        if line.startswith("fault: "):
            kind = line.split()[1]
            faults[kind + (" with a reset" if "reset" in line else "")] += 1
    check_lines = (out / "export_check.log").read_text().splitlines()
    summary = json.loads(check_lines[-1]) if check_lines else {"exports_checked": 0, "wrong_frames": -1}
    wrong_lines = [line for line in check_lines[:-1] if not line.endswith(" ok")]

    rss = [r[1] for r in rows if r[0] >= START_AFTER_S] or [r[1] for r in rows]
    cpu = []
    for (t0, _, c0), (t1, _, c1) in zip(rows, rows[1:]):
        if t1 > t0:
            cpu.append(100 * (c1 - c0) / (t1 - t0))
    cpu.sort()

    def pct(p):
        return cpu[min(len(cpu) - 1, int(p * len(cpu)))] if cpu else 0.0

    growth = max(rss) - rss[0]
    ok_frames = summary["exports_checked"] > 0 and summary["wrong_frames"] == 0
    ok_memory = growth <= RSS_GROWTH_LIMIT_MB
    ok_driver = driver.get("timestamp_faults", 1) == 0
    lines = [
        "# Chaos run",
        "",
        f"{driver['seconds']} s against the stand-in with random faults (`{out.name}`).",
        "",
        "| measure | figure |",
        "|---|---|",
        f"| faults made | {sum(faults.values())}: " + ", ".join(f"{k} {v}" for k, v in sorted(faults.items())) + " |",
        f"| exports checked against the stand-in | {summary['exports_checked']} |",
        f"| wrong frames | {summary['wrong_frames']} |",
        f"| frames observed on screen / with a jump inside | {driver['frames_observed']} / {driver['timestamp_faults']} |",
        f"| blocks taken | {driver['blocks_taken']} |",
        f"| RSS start ({START_AFTER_S:.0f} s) / max / end | {rss[0]:.1f} / {max(rss):.1f} / {rss[-1]:.1f} MB (max − start {growth:.1f} MB, bound {RSS_GROWTH_LIMIT_MB}) |",
        f"| CPU, % of one core | median {pct(0.5):.1f}, p95 {pct(0.95):.1f}, max {cpu[-1] if cpu else 0:.1f} |",
        "",
        f"Checks: frames {'pass' if ok_frames else 'FAIL'}, memory {'pass' if ok_memory else 'FAIL'}, "
        f"frames on screen {'pass' if ok_driver else 'FAIL'}.",
    ]
    if wrong_lines:
        lines += ["", "Wrong exports:", ""] + [f"- {line}" for line in wrong_lines[:20]]
    (out / "report.md").write_text("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0 if ok_frames and ok_memory and ok_driver else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
