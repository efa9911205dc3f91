#!/usr/bin/python3
"""The recorder's writer against an h5py + NumPy baseline writing the same blocks, in one run.

Run with Debian's Python (it has NumPy and h5py):

    /usr/bin/python3 bench/recorder_h5py.py [--bench build/bench/bench_recorder] [--seconds 60]
                                            [--folder /tmp] [--memory-runs 5] [--before <bench>]

bench_recorder writes the generator's stream (all 205 fields, --seconds of it) to a file; then
both sides record that stream at its own pace (a block every 0.1 s) into --folder, with the same
layout and filters: one int32 dataset per field in chunks of 20000 with shuffle and deflate 1,
the five min/max overview levels, the events dataset, single-writer mode, a flush and an fsync
every second. The baseline makes one h5py call per field and block. Each side's process CPU is
sampled every second; the medians and their ratio are printed, with the C++ writer's file size
per hour against the raw stream and its speed fed from memory into /dev/shm (the median of
--memory-runs runs). With --before, an earlier build of bench_recorder is measured the same way
in the same run, so the gain of a change shows as a ratio under the same load.
"""

import argparse
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

import h5py
import numpy as np

RECORDS = 2000
RAW_FIELDS = 104
RATE = 20000
LEVELS = [64, 512, 4096, 32768, 262144]
OVERVIEW_CHUNKS = [4096, 512, 64, 16, 16]
BIT_MAPS = {65: [0] + list(range(16, 24)), 66: list(range(32)), 67: list(range(32)),
            68: list(range(32))}


def field_table():
    fields = []
    for r in range(RAW_FIELDS):
        if r in BIT_MAPS:
            fields.extend((r, b) for b in BIT_MAPS[r])
        else:
            fields.append((r, None))
    assert len(fields) == 205
    return fields


def baseline(stream_path, folder, seconds):
    """Records the stream at its pace; the median of each second's process CPU in per cent."""
    blocks = np.memmap(stream_path, dtype="<i4", mode="r").reshape(-1, RECORDS, RAW_FIELDS)
    fields = field_table()
    f = h5py.File(os.path.join(folder, "baseline.h5"), "w", libver="latest")
    f.attrs["rate_hz"] = np.int32(RATE)
    samples, overviews = [], []
    for i, _ in enumerate(fields):
        samples.append(f.create_dataset("fields/%d" % i, (0,), dtype="<i4", maxshape=(None,),
                                        chunks=(RATE,), shuffle=True, compression="gzip",
                                        compression_opts=1))
        overviews.append([f.create_dataset("overview/%d/%d" % (length, i), (0, 2), dtype="<i4",
                                           maxshape=(None, 2), chunks=(rows, 2), shuffle=True,
                                           compression="gzip", compression_opts=1)
                          for length, rows in zip(LEVELS, OVERVIEW_CHUNKS)])
    f.create_dataset("events", (0,), maxshape=(None,), chunks=(64,),
                     dtype=np.dtype([("sample", "<i8"), ("kind", "u1"), ("count", "<i8")]))
    f.swmr_mode = True
    fd = f.id.get_vfd_handle()
    pending = [np.empty(0, np.int32) for _ in fields]
    rows_waiting = [[np.empty((0, 2), np.int32) for _ in LEVELS] for _ in fields]
    carry = [[np.empty((0, 2), np.int32) for _ in LEVELS] for _ in fields]
    written = 0
    cpu_percent = []
    start = time.monotonic()
    second, cpu = start, time.process_time()
    for b in range(min(len(blocks), seconds * 10)):
        time.sleep(max(0.0, start + 0.1 * b - time.monotonic()))
        columns = blocks[b].T
        for i, (word, bit) in enumerate(fields):
            series = columns[word] if bit is None else \
                ((columns[word].view(np.uint32) >> np.uint32(bit)) & np.uint32(1)).astype(np.int32)
            samples[i].resize((written + RECORDS,))
            samples[i][written:] = series
            pending[i] = np.concatenate([pending[i], series])
        written += RECORDS
        if written % RATE == 0:
            # Whole runs of every level, as the recorder writes them: level 64 from the
            # samples, each level above from eight rows of the one below.
            for i in range(len(fields)):
                whole = len(pending[i]) // LEVELS[0] * LEVELS[0]
                runs = pending[i][:whole].reshape(-1, LEVELS[0])
                rows = np.stack([runs.min(axis=1), runs.max(axis=1)], axis=1)
                pending[i] = pending[i][whole:]
                for level in range(len(LEVELS)):
                    if level > 0:
                        below = np.concatenate([carry[i][level], rows])
                        whole = len(below) // 8 * 8
                        grouped = below[:whole].reshape(-1, 8, 2)
                        carry[i][level] = below[whole:]
                        rows = np.stack([grouped[:, :, 0].min(axis=1),
                                         grouped[:, :, 1].max(axis=1)], axis=1)
                    waiting = np.concatenate([rows_waiting[i][level], rows])
                    chunk = OVERVIEW_CHUNKS[level]
                    ready = len(waiting) // chunk * chunk
                    if ready:
                        dataset = overviews[i][level]
                        n = dataset.shape[0]
                        dataset.resize((n + ready, 2))
                        dataset[n:] = waiting[:ready]
                    rows_waiting[i][level] = waiting[ready:]
            f.flush()
            os.fsync(fd)
        now = time.monotonic()
        if now - second >= 1.0:
            now_cpu = time.process_time()
            cpu_percent.append(100.0 * (now_cpu - cpu) / (now - second))
            second, cpu = now, now_cpu
    f.close()
    return statistics.median(cpu_percent)


def run_json(command, report_path):
    subprocess.run(command + ["--benchmark_out=" + report_path, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(report_path) as f:
        return json.load(f)


def real_time_run(bench, stream, folder, tmp):
    """The C++ writer at the stream's pace: its counters."""
    report = run_json([bench, "--stream=" + stream, "--folder=" + folder,
                       "--benchmark_filter=BM_writer_real_time_all_fields"],
                      os.path.join(tmp, "real_time.json"))
    return report["benchmarks"][0]


def in_memory_run(bench, tmp):
    """One run of the C++ writer fed from memory into /dev/shm: its counters."""
    report = run_json([bench, "--benchmark_filter=BM_writer_in_memory_to_shm"],
                      os.path.join(tmp, "in_memory.json"))
    return report["benchmarks"][0]


def load_text():
    return ", ".join("%.1f" % x for x in os.getloadavg())


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "bench_recorder"))
    parser.add_argument("--before", help="an earlier build of bench_recorder, measured in the "
                        "same run for the gain of a change")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--memory-runs", type=int, default=5,
                        help="runs fed from memory, each side (median)")
    parser.add_argument("--folder", default="/tmp")
    args = parser.parse_args()
    sides = [("C++ writer", args.bench)]
    if args.before:
        sides.insert(0, ("C++ writer before", args.before))
    loads = [load_text()]
    with tempfile.TemporaryDirectory(dir=args.folder) as tmp:
        stream = os.path.join(tmp, "stream.bin")
        subprocess.run([args.bench, "--write-stream=" + stream, "--seconds=%d" % args.seconds],
                       check=True)
        real_time = {name: real_time_run(bench, stream, args.folder, tmp) for name, bench in sides}
        loads.append(load_text())
        python_cpu = baseline(stream, tmp, args.seconds)
        loads.append(load_text())
        # Alternated, so that both sides meet the same load.
        memory = {name: [] for name, _ in sides}
        for _ in range(args.memory_runs):
            for name, bench in sides:
                memory[name].append(in_memory_run(bench, tmp))
        loads.append(load_text())
    print("machine: %d cores, %s; load average (1, 5, 15 min) at the start, after the C++ "
          "real-time runs, after the baseline, at the end: %s"
          % (os.cpu_count(), platform.processor() or platform.machine(), " / ".join(loads)))
    print("h5py %s, HDF5 %s, NumPy %s, Python %s" % (h5py.__version__, h5py.version.hdf5_version,
                                                     np.__version__, sys.version.split()[0]))
    print("all 205 fields at the stream's pace, %d s, median process CPU per second:"
          % args.seconds)
    for name, _ in sides:
        print("  %-22s %6.1f %% of one core, gaps %d"
              % (name, real_time[name]["cpu_percent_median"], real_time[name]["gaps"]))
    print("  %-22s %6.1f %% of one core" % ("h5py + NumPy baseline", python_cpu))
    for name, _ in sides:
        print("  baseline / %-11s %6.1fx"
              % (name.replace("C++ writer", "C++").strip(),
                 python_cpu / real_time[name]["cpu_percent_median"]))
    for name, _ in sides:
        print("file size (%s): %.2f GB per hour, %.1f %% of the raw 205 x 4 B x 20000/s "
              "(59.0 GB/h)" % (name, real_time[name]["gb_per_hour"],
                               100 * real_time[name]["size_of_raw"]))
    print("writer alone from memory into /dev/shm, %d runs each, median (all runs):"
          % args.memory_runs)
    medians = {}
    cpu = {}
    for name, _ in sides:
        factors = [run["real_time_factor"] for run in memory[name]]
        medians[name] = statistics.median(factors)
        print("  %-22s %5.1fx real time (%s), gaps %d, records missing %d"
              % (name, medians[name], ", ".join("%.1f" % x for x in factors),
                 max(run["gaps"] for run in memory[name]),
                 max(run["records_missing"] for run in memory[name])))
        cpu[name] = statistics.median(run["cpu_s"] for run in memory[name])
        stream_s = memory[name][0]["stream_s"]
        print("  %-22s %5.1f s of CPU for %d s of stream (%.1fx real time per core-second)"
              % ("", cpu[name], stream_s, stream_s / cpu[name]))
    if args.before:
        before, after = (name for name, _ in sides)
        print("gain: CPU at the stream's pace %.2fx less, speed from memory %.2fx, its CPU "
              "%.2fx less" % (real_time[before]["cpu_percent_median"] /
                              real_time[after]["cpu_percent_median"],
                              medians[after] / medians[before], cpu[before] / cpu[after]))


if __name__ == "__main__":
    main()
