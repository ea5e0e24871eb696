#!/usr/bin/env bash
# Installs what the build needs when it is missing, builds Sonvale and runs every test.
# Usage: ./test.sh [extra ctest arguments, e.g. -L model]
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
sonvale_install_packages

build=${SONVALE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SONVALE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" "$@"
