#!/usr/bin/env bash
# The README's test command: installs what is missing, builds, runs the whole test suite, then
# gives each fuzz target a short run (FUZZ_SECONDS, default 5 s each).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install_deps.sh"
"$ROOT/scripts/build.sh"
(cd "${BUILD_DIR:-$ROOT/build}" &&
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300)
"$ROOT/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}"
