#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a while.
#   bash scripts/fuzz.sh            5 s per target (the short run of the test command)
#   bash scripts/fuzz.sh 600        10 minutes per target
#   bash scripts/fuzz.sh 60 fuzz_block_cutter   one target only
# The corpus each target grows is kept in build-fuzz/corpus/<target>/, so later runs start from
# it; a failing input is written to build-fuzz/ as crash-* and the script fails.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_PER_TARGET="${1:-5}"
shift || true
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TARGETS=("$@")

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSC_BUILD_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
if [ ${#TARGETS[@]} -gt 0 ]; then
    cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target "${TARGETS[@]}"
else
    cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
    for program in "$BUILD_DIR"/fuzz/fuzz_*; do
        [ -x "$program" ] && [ -f "$program" ] && TARGETS+=("$(basename "$program")")
    done
fi

cd "$BUILD_DIR"
for target in "${TARGETS[@]}"; do
    mkdir -p "corpus/$target"
    echo "== $target: ${SECONDS_PER_TARGET} s"
    log="$BUILD_DIR/$target.log"
    status=0
    "./fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
        -artifact_prefix="$BUILD_DIR/" "corpus/$target" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log"
        echo "$target failed; see $log" >&2
        exit "$status"
    fi
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)" "$log"
done
