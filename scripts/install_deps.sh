#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test, if any is missing.
set -euo pipefail
PACKAGES=(
    cmake g++ make pkg-config
    qtbase5-dev qttools5-dev libqt5svg5-dev libqcustomplot-dev
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libmuparser-dev
    libhdf5-dev hdf5-tools python3-h5py
    xvfb xauth x11-utils imagemagick graphviz
    dpkg-dev file desktop-file-utils appstream
    clang libclang-rt-14-dev
    python3 python3-numpy python3-matplotlib python3-scipy python3-pyqtgraph
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
