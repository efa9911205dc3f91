#!/usr/bin/env bash
# Soak run (not part of CI): the real window under Xvfb, connected to the stand-in streamer at
# real time, with all 8 channels bound and a trajectory capture cycling through start, pause and
# stop, for a given time. The process's RSS and CPU time are sampled every few seconds from
# /proc; at the end the window exports the scope frame and the capture, and
# scripts/soak_report.py checks the exports and writes report.md and soak.png.
#   bash scripts/soak.sh [minutes, default 10] [output folder, default soak-<date>]
# SAMPLE_SECONDS (default 2) sets the sampling period; a few samples must fall in the short
# stretch of each capture cycle where memory peaks.
# CHAOS_SEED set (scripts/chaos.sh): the stand-in makes random faults with that seed, the window
# exports every EXPORT_SECONDS (default 5), and scripts/chaos_report.py checks every export
# against what the stand-in sent.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MINUTES="${1:-10}"
OUT="$(realpath -m "${2:-$ROOT/soak-$(date +%Y%m%d-%H%M%S)}")"
SAMPLE_SECONDS="${SAMPLE_SECONDS:-2}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
standin_args=(--port 0)
driver_args=()
if [ -n "${CHAOS_SEED:-}" ]; then
    standin_args+=(--chaos "$CHAOS_SEED")
    driver_args+=(--chaos --export-every "${EXPORT_SECONDS:-5}")
fi

"$ROOT/scripts/install_deps.sh"
"$ROOT/scripts/build.sh" >/dev/null
mkdir -p "$OUT"
echo "soak: $MINUTES min${CHAOS_SEED:+, chaos seed $CHAOS_SEED}, output in $OUT"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Stand-in streamer on a free loopback port; its first line names the port.
"$BUILD_DIR/tools/output_streamer_standin" "${standin_args[@]}" >"$OUT/standin.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$OUT/standin.log")"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the stand-in did not start" >&2; exit 1; }

# A virtual screen on a free display number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$OUT/display" >"$OUT/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
    display="$(tr -dc 0-9 <"$OUT/display")"
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

# The driver is the program's window in a process of its own, run from the output folder so
# that its exports land there.
(cd "$OUT" && exec env DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$BUILD_DIR/tools/soak_driver" \
    --form-dir "$BUILD_DIR/src/app" --port "$port" --seconds "$((MINUTES * 60))" \
    --report "$OUT/driver.json" "${driver_args[@]}") >"$OUT/driver.log" 2>&1 &
driver=$!
pids+=("$driver")

ticks="$(getconf CLK_TCK)"
echo "elapsed_s,epoch_s,rss_kb,cpu_s" >"$OUT/samples.csv"
start="$(date +%s.%N)"
while kill -0 "$driver" 2>/dev/null; do
    rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$driver/status" 2>/dev/null || true)"
    # Fields 14 and 15 of /proc/<pid>/stat: user and system time in clock ticks. The command
    # name in field 2 has no blanks here, so a plain split is safe.
    cpu="$(awk -v t="$ticks" '{printf "%.2f", ($14 + $15) / t}' "/proc/$driver/stat" 2>/dev/null || true)"
    now="$(date +%s.%N)"
    [ -n "$rss" ] && [ -n "$cpu" ] &&
        awk -v a="$now" -v b="$start" -v r="$rss" -v c="$cpu" \
            'BEGIN {printf "%.1f,%.3f,%s,%s\n", a - b, a, r, c}' >>"$OUT/samples.csv"
    sleep "$SAMPLE_SECONDS"
done
status=0
wait "$driver" || status=$?
[ "$status" -eq 0 ] || { echo "the driver failed ($status); see $OUT/driver.log" >&2; tail -20 "$OUT/driver.log" >&2; exit 1; }

if [ -n "${CHAOS_SEED:-}" ]; then
    "$BUILD_DIR/tools/export_check" "$OUT/data_saved" >"$OUT/export_check.log" || true
    /usr/bin/python3 "$ROOT/scripts/chaos_report.py" "$OUT"
else
    /usr/bin/python3 "$ROOT/scripts/soak_report.py" "$OUT"
fi
