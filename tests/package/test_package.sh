#!/usr/bin/env bash
# The Debian package of the build: its contents and fields, the desktop files' validity, and the
# program run from the unpacked (so relocated) tree: --version, and on the offscreen platform a
# start that finds its form in the share folder and connects to the unpacked stand-in streamer.
#   test_package.sh <build folder> <version>
set -euo pipefail
BUILD_DIR="$1"
VERSION="$2"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WAIT_STEPS=300 # of 0.1 s: the window starts slowly on a loaded machine

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits until the file holds a line matching the pattern; prints the first match.
wait_for_line() {
    local file="$1" pattern="$2" line=""
    for _ in $(seq "$WAIT_STEPS"); do
        line="$(grep -m1 -E "$pattern" "$file" || true)"
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] && echo "$line"
}

PACKAGE_DIR="$work/out" BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/package.sh" >/dev/null
arch="$(dpkg --print-architecture)"
deb="$work/out/zemrik-oscilloscope_${VERSION}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work/out")"

# Contents: exactly these files, nothing else of the build.
share=./usr/share
expected="$(sort <<EOF_LIST
./usr/bin/zemrik-oscilloscope
./usr/bin/zemrik-oscilloscope-standin
$share/zemrik-oscilloscope/oscilloscope_window.ui
$share/zemrik-oscilloscope/gui/icon.png
$share/applications/zemrik-oscilloscope.desktop
$share/icons/hicolor/48x48/apps/zemrik-oscilloscope.png
$share/icons/hicolor/128x128/apps/zemrik-oscilloscope.png
$share/icons/hicolor/256x256/apps/zemrik-oscilloscope.png
$share/icons/hicolor/scalable/apps/zemrik-oscilloscope.svg
EOF_LIST
)"
listed="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | grep -v '^\./usr/share/metainfo/' | sort)"
[ "$listed" = "$expected" ] || fail "package contents differ:$(diff <(echo "$expected") <(echo "$listed"))"
metainfo="$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -E '^\./usr/share/metainfo/[^/]+\.metainfo\.xml$')" ||
    fail "no AppStream metainfo file in share/metainfo/"

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zemrik-oscilloscope ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description="$(field Description)"
[ "$(wc -l <<<"$description")" -ge 2 ] && [ -n "$(head -n1 <<<"$description")" ] ||
    fail "Description needs a short line and a long text: $description"
depends="$(field Depends)"
for library in libc6 libstdc++6 libqt5core5a libqt5widgets5 libqcustomplot2.1; do
    tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$library" ||
        fail "Depends lacks $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in zemrik-oscilloscope zemrik-oscilloscope-standin; do
    description="$(file -b "$root/usr/bin/$program")"
    [[ "$description" == ELF*", stripped"* ]] || fail "$program is not a stripped program: $description"
done
for size in 48 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/zemrik-oscilloscope.png"
    [[ "$(file -b "$icon")" == "PNG image data, $size x $size,"* ]] || fail "$icon: $(file -b "$icon")"
done
desktop-file-validate "$root/usr/share/applications/zemrik-oscilloscope.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$root/$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"$VERSION\"" "$root/$metainfo" || fail "metainfo lacks release $VERSION"
grep -q "<screenshot" "$root/$metainfo" || fail "metainfo lacks a screenshot"

# --version needs no screen.
program="$root/usr/bin/zemrik-oscilloscope"
version_text="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)" ||
    fail "--version failed"
[ "$version_text" = "Zemrik Oscilloscope $VERSION" ] || fail "--version printed: $version_text"

# The unpacked program connects to the unpacked stand-in, found through --connect.
mkdir -p "$work/run"
"$root/usr/bin/zemrik-oscilloscope-standin" --port 0 >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
listening="$(wait_for_line "$work/standin.out" '^listening on 127\.0\.0\.1:[0-9]+$')" ||
    fail "the stand-in did not start: $(cat "$work/standin.err")"
port="${listening##*:}"
(cd "$work/run" && exec env QT_QPA_PLATFORM=offscreen "$program" --connect "127.0.0.1:$port") \
    >"$work/window.out" 2>"$work/window.err" &
window=$!
pids+=("$window")
wait_for_line "$work/standin.err" '^client connected$' >/dev/null ||
    fail "no client connected; the program said: $(cat "$work/window.err")"
kill -0 "$window" 2>/dev/null || fail "the program ended: $(cat "$work/window.err")"
! grep -q "^\[ERROR/" "$work/window.err" || fail "the program logged: $(cat "$work/window.err")"

# Without its share folder the program names both places it looked in.
mv "$root/usr/share/zemrik-oscilloscope" "$root/usr/share/moved"
status=0
env QT_QPA_PLATFORM=offscreen timeout 60 "$program" >/dev/null 2>"$work/missing.err" || status=$?
[ "$status" -eq 1 ] || fail "without a form the program ended with $status"
for place in "$root/usr/bin/oscilloscope_window.ui" "$root/usr/share/zemrik-oscilloscope/oscilloscope_window.ui"; do
    grep -qF "$place" "$work/missing.err" || fail "the error does not name $place: $(cat "$work/missing.err")"
done
echo "package $deb: contents, fields, desktop files and the unpacked program are right"
