"""Reads a recording with h5py, as an engineer would, and prints what the tests check as JSON.

Usage: read_recording.py <file.h5> [swmr]
"swmr" opens it as a single-writer reader: a file that was not closed cleanly needs it.
"""
import json
import sys

import h5py
import numpy as np


def main():
    path = sys.argv[1]
    swmr = len(sys.argv) > 2 and sys.argv[2] == "swmr"
    with h5py.File(path, "r", libver="latest", swmr=swmr) as f:
        fields = f["fields"]
        lengths = [fields[name].shape[0] for name in fields]
        stamps = fields["Метка_времени"][:]
        rate = int(f.attrs["rate_hz"])
        print(json.dumps({
            "fields": len(lengths),
            "shortest": min(lengths),
            "longest": max(lengths),
            "first": int(stamps[0]) if len(stamps) else -1,
            "contiguous": bool(np.all(np.diff(stamps.astype(np.int64)) == 1)),
            "seconds": len(stamps) / rate,
            "closed_cleanly": int(f.attrs.get("closed_cleanly", 0)),
            "events": int(f["events"].shape[0]),
        }))


if __name__ == "__main__":
    main()
