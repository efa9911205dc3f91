#!/usr/bin/env bash
# Saves docs/screenshot_scope.png: the scope tab of the real window on a virtual display (Xvfb),
# connected to the stand-in streamer on a free loopback port, with four channels bound; then
# docs/screenshot_trajectory.png (X-Y view with a ruler) and docs/screenshot_time.png (time view) of
# the trajectory tab after a few seconds of capture; then docs/screenshot_overlay_scope.png and
# docs/screenshot_overlay_xy.png, saved data drawn under live data on both tabs; then
# docs/screenshot_trigger.png, a triggered step response against a stand-in that makes an event
# every 0.5 s; then docs/screenshot_frequency.png, the Bode view of the excited axis;
# then docs/screenshot_cursors.png (cursors A and B on a frozen frame with their readout and step
# figures); then docs/screenshot_viewer.png, an hour-long recording in the recording viewer.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/docs/screenshot_scope.png}"
OUT_XY="${2:-$ROOT/docs/screenshot_trajectory.png}"
OUT_TIME="${3:-$ROOT/docs/screenshot_time.png}"
OUT_TRIGGER="${4:-$ROOT/docs/screenshot_trigger.png}"
OUT_CURSORS="${8:-$ROOT/docs/screenshot_cursors.png}"
"$ROOT/scripts/install_deps.sh"
"$ROOT/scripts/build.sh"
mkdir -p "$(dirname "$OUT")" "$(dirname "$OUT_XY")" "$(dirname "$OUT_TIME")" "$(dirname "$OUT_TRIGGER")"

standin_pids=()
standin_outs=()
trap 'kill "${standin_pids[@]}" 2>/dev/null || true; rm -f "${standin_outs[@]}"' EXIT
# Starts a stand-in streamer with the given options on a free port and sets $port.
start_standin() {
    local out
    out="$(mktemp)"
    standin_outs+=("$out")
    "$BUILD_DIR/tools/output_streamer_standin" --port 0 "$@" >"$out" &
    standin_pids+=($!)
    port=""
    for _ in $(seq 50); do
        port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out" | head -n1)"
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "The stand-in streamer did not start." >&2; exit 1; }
}

start_standin

timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/scope_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" --output "$OUT"
timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/trajectory_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" \
    --output-xy "$OUT_XY" --output-time "$OUT_TIME"
timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/cursor_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" --output "$OUT_CURSORS"
# Saved data compared with live data; its exports go into a scratch working directory.
OUT_OVERLAY_SCOPE="${5:-$ROOT/docs/screenshot_overlay_scope.png}"
OUT_OVERLAY_XY="${6:-$ROOT/docs/screenshot_overlay_xy.png}"
scratch="$(mktemp -d)"
(cd "$scratch" && timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/overlay_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" \
    --output-scope "$OUT_OVERLAY_SCOPE" --output-xy "$OUT_OVERLAY_XY")
rm -rf "$scratch"

start_standin --event-every 0.5
timeout 60 xvfb-run -a -s "-screen 0 1600x1100x24" \
    "$BUILD_DIR/tools/trigger_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" \
    --output "$OUT_TRIGGER"

# docs/screenshot_frequency.png: the Bode view of the stand-in's excited axis.
OUT_FREQ="${7:-$ROOT/docs/screenshot_frequency.png}"
start_standin --excite
timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BUILD_DIR/tools/frequency_screenshot" --port "$port" --form-dir "$BUILD_DIR/src/app" \
    --output "$OUT_FREQ"

# docs/screenshot_viewer.png: an hour of eight fields, written from the stand-in's generator into
# a scratch folder (about 1 GB), shown in the recording viewer at 1366 x 768.
OUT_VIEWER="${9:-$ROOT/docs/screenshot_viewer.png}"
recordings="$(mktemp -d)"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/viewer_screenshot" --write "$recordings/hour.h5" \
    --minutes 60
timeout 600 xvfb-run -a -s "-screen 0 1366x768x24" \
    "$BUILD_DIR/tools/viewer_screenshot" --open "$recordings/hour.h5" \
    --form-dir "$BUILD_DIR/src/app" --output "$OUT_VIEWER"
rm -rf "$recordings"
