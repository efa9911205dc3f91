#!/usr/bin/env bash
# Saves docs/screenshot_scope.png: the scope tab of the real window on a virtual display (Xvfb),
# connected to the stand-in streamer on a free loopback port, with four channels bound; then
# docs/screenshot_trajectory.png (X-Y view with a ruler) and docs/screenshot_time.png (time view) of
# the trajectory tab after a few seconds of capture; then docs/screenshot_cursors.png (cursors A and
# B on a frozen frame with their readout and step figures).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/docs/screenshot_scope.png}"
OUT_XY="${2:-$ROOT/docs/screenshot_trajectory.png}"
OUT_TIME="${3:-$ROOT/docs/screenshot_time.png}"
OUT_CURSORS="${4:-$ROOT/docs/screenshot_cursors.png}"
"$ROOT/scripts/install_deps.sh"
"$ROOT/scripts/build.sh"
mkdir -p "$(dirname "$OUT")" "$(dirname "$OUT_XY")" "$(dirname "$OUT_TIME")"

standin_out="$(mktemp)"
"$BUILD_DIR/tools/output_streamer_standin" --port 0 >"$standin_out" &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null || true; rm -f "$standin_out"' EXIT
port=""
for _ in $(seq 50); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$standin_out" | head -n1)"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "The stand-in streamer did not start." >&2; exit 1; }

timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/scope_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" --output "$OUT"
timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/trajectory_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" \
    --output-xy "$OUT_XY" --output-time "$OUT_TIME"
timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/cursor_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" --output "$OUT_CURSORS"
