#!/usr/bin/env bash
# Packages the program already built in build/ (or BUILD_DIR) as a Debian package, without
# building again: build/zemrik-oscilloscope_<version>_<arch>.deb, or into PACKAGE_DIR.
#   bash scripts/package.sh && apt install ./build/zemrik-oscilloscope_2.0.9_amd64.deb
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="$(realpath -m "${BUILD_DIR:-$ROOT/build}")"
PACKAGE_DIR="$(realpath -m "${PACKAGE_DIR:-$BUILD_DIR}")"
if [ ! -f "$BUILD_DIR/CPackConfig.cmake" ] || [ ! -x "$BUILD_DIR/src/app/zemrik_oscilloscope" ]; then
    echo "No build in $BUILD_DIR: run bash scripts/build.sh first." >&2
    exit 1
fi
mkdir -p "$PACKAGE_DIR"
cd "$BUILD_DIR"
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$PACKAGE_DIR" >"$PACKAGE_DIR/cpack.log" 2>&1 || {
    cat "$PACKAGE_DIR/cpack.log" >&2
    exit 1
}
# CPack's working files are of no further use.
rm -rf "$PACKAGE_DIR/_CPack_Packages"
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$PACKAGE_DIR/cpack.log"
