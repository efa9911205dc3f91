#!/usr/bin/env bash
# The README's run command: installs what is missing, builds, starts the stand-in streamer on
# 127.0.0.1 (unless something already listens on its port) and opens the oscilloscope.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
PORT="${STANDIN_PORT:-50602}"
"$ROOT/scripts/install_deps.sh"
"$ROOT/scripts/build.sh"

standin_pid=""
if [ "${NO_STANDIN:-0}" != "1" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
    "$BUILD_DIR/tools/output_streamer_standin" --port "$PORT" &
    standin_pid=$!
    trap 'kill "$standin_pid" 2>/dev/null || true' EXIT
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: opening the window on a virtual display (xvfb-run)."
    xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/src/app/zemrik_oscilloscope" "$@"
else
    "$BUILD_DIR/src/app/zemrik_oscilloscope" "$@"
fi
