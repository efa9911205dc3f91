#!/usr/bin/python3
"""NumPy reference of the block parse, timed against bench_parse on the very same block.

Run with Debian's Python (it has NumPy):

    /usr/bin/python3 bench/parse_numpy.py [--bench build/bench/bench_parse] [--blocks 300]

The script has bench_parse write its realistic block (2000 records of 104 little-endian 32-bit
words) to a temporary file, parses it here into the 205 field series, checks that both NumPy
variants give the same series, times them, then runs bench_parse (capture inactive and active)
and prints the medians per block and the ratios, all from this one run. Both sides time every
block alone and take the median, in wall time and in the thread's CPU time; on a busy machine the
CPU-time ratio is the fairer one, as a longer parse is preempted more often.

Reference ("per field"): the parse as the frame buffer defines it: for each field in field-index
order, the word at its raw index of every record (a strided slice), masked and shifted for bit
fields, as an int32 series. For comparison only, "transposed" is a faster NumPy formulation:
one copy of the whole block into column order, then each bit-mapped word's bits in one
broadcast operation.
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

RECORDS = 2000
RAW_FIELDS = 104
# Bit-mapped words: raw index -> mapped bits, ascending (all other words are whole-word fields).
BIT_MAPS = {
    65: [0] + list(range(16, 24)),  # PSO, DOUT 0..7
    66: list(range(32)),  # din_0
    67: list(range(32)),  # din_1
    68: list(range(32)),  # din_2
}


def field_table():
    """(real_index, mask or None, shift) for the 205 fields, in field-index order."""
    fields = []
    for r in range(RAW_FIELDS):
        if r in BIT_MAPS:
            fields.extend((r, 1 << b, b) for b in BIT_MAPS[r])
        else:
            fields.append((r, None, 0))
    assert len(fields) == 205
    return fields


def parse_per_field(block, fields):
    words = np.frombuffer(block, dtype="<i4")
    series = []
    for real_index, mask, shift in fields:
        column = words[real_index::RAW_FIELDS]
        if mask is None:
            series.append(column.copy())
        else:
            series.append(((column.view(np.uint32) & np.uint32(mask)) >> np.uint32(shift)).astype(np.int32))
    return series


def parse_transposed(block, fields):
    columns = np.frombuffer(block, dtype="<i4").reshape(RECORDS, RAW_FIELDS).T.copy()
    series = []
    for r in range(RAW_FIELDS):
        if r in BIT_MAPS:
            shifts = np.array(BIT_MAPS[r], dtype=np.uint32)[:, None]
            bits = ((columns[r].view(np.uint32)[None, :] >> shifts) & np.uint32(1)).astype(np.int32)
            series.extend(bits)
        else:
            series.append(columns[r])
    return series


def median_seconds(parse, block, fields, blocks):
    """Medians of (wall time, CPU time) per parse."""
    wall, cpu = [], []
    for _ in range(blocks):
        start_wall, start_cpu = time.perf_counter(), time.thread_time()
        parse(block, fields)
        cpu.append(time.thread_time() - start_cpu)
        wall.append(time.perf_counter() - start_wall)
    return statistics.median(wall), statistics.median(cpu)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "bench_parse"))
    parser.add_argument("--blocks", type=int, default=300, help="NumPy parses timed per variant")
    parser.add_argument("--min-time", default="0.5", help="bench_parse --benchmark_min_time")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        block_path = os.path.join(tmp, "block.bin")
        json_path = os.path.join(tmp, "bench.json")
        subprocess.run([args.bench, "--write-block=" + block_path], check=True)
        with open(block_path, "rb") as f:
            block = f.read()
        assert len(block) == RECORDS * RAW_FIELDS * 4

        fields = field_table()
        reference = parse_per_field(block, fields)
        other = parse_transposed(block, fields)
        assert len(reference) == len(other) == 205
        assert all(a.dtype == np.int32 and a.shape == (RECORDS,) and np.array_equal(a, b)
                   for a, b in zip(reference, other))

        numpy_per_field = median_seconds(parse_per_field, block, fields, args.blocks)
        numpy_transposed = median_seconds(parse_transposed, block, fields, args.blocks)

        subprocess.run([args.bench, "--benchmark_min_time=" + args.min_time,
                        "--benchmark_out=" + json_path, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(json_path) as f:
            report = json.load(f)

    cpp = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            name = entry["run_name"].split("/")[0].replace("BM_parse_new_block_", "")
            # Median over the repetitions of each repetition's median per block.
            cpp[name] = (entry["block_median_us"] * 1e-6, entry["block_cpu_median_us"] * 1e-6)

    load = report["context"].get("load_avg", [])
    print("machine: %d cores, load average %s" % (os.cpu_count(), ", ".join("%.1f" % x for x in load)))
    print("NumPy %s, Python %s" % (np.__version__, sys.version.split()[0]))
    print("median per block (208000 words -> 205 series), wall time / thread CPU time:")
    rows = [("NumPy reference, per field", numpy_per_field),
            ("NumPy transposed (comparison)", numpy_transposed)]
    rows += [("C++ parse_new_block, " + name.replace("capture_", "capture "), value)
             for name, value in sorted(cpp.items())]
    for label, (wall, cpu) in rows:
        print("  %-40s %8.3f ms / %8.3f ms" % (label, wall * 1e3, cpu * 1e3))
    for name, (wall, cpu) in sorted(cpp.items()):
        print("ratio reference / C++ (%s): wall %.1fx, CPU %.1fx; transposed NumPy / C++: wall %.1fx"
              % (name.replace("capture_", "capture "), numpy_per_field[0] / wall,
                 numpy_per_field[1] / cpu, numpy_transposed[0] / wall))

if __name__ == "__main__":
    main()
