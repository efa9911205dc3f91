#!/usr/bin/env bash
# Chaos run (not part of CI): the soak run's real window under Xvfb against a stand-in streamer
# that makes random faults (cuts anywhere in the stream, some with a reset, silences, bursts at
# 40 times the rate, refusals), exporting the scope frame every few seconds. Every export is
# checked against what the stand-in sent; report.md counts the faults made, the exports checked,
# the wrong frames, and the process's RSS and CPU.
#   bash scripts/chaos.sh [minutes, default 10] [output folder, default chaos-<date>]
# CHAOS_SEED (default 1) picks the faults; EXPORT_SECONDS (default 5) the export period.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export CHAOS_SEED="${CHAOS_SEED:-1}"
exec bash "$ROOT/scripts/soak.sh" "${1:-10}" "${2:-$ROOT/chaos-$(date +%Y%m%d-%H%M%S)}"
