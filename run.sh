#!/usr/bin/env bash
# Installs what the build needs when it is missing, builds a release build and starts Sonvale.
# Usage: ./run.sh [--simulator]
#   --simulator  first starts the simulated device on a pseudo-terminal as port COM1 of the
#                application, and stops it when the application exits.
set -euo pipefail
cd "$(dirname "$0")"

simulator=0
case "${1:-}" in
    "") ;;
    --simulator) simulator=1 ;;
    *) echo "Usage: ./run.sh [--simulator]" >&2; exit 2 ;;
esac

source tools/packages.sh
sonvale_install_packages

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVALE_BUILD_TESTS=OFF -DSONVALE_BUILD_BENCH=OFF
cmake --build "$build" --target sonvale sonvale-devsim -j "$(nproc)"

if [ "$simulator" -eq 1 ]; then
    ports=$(mktemp -d)
    "$build/tools/devsim/sonvale-devsim" --ports-dir "$ports" --port 1 &
    simulator_pid=$!
    trap 'kill "$simulator_pid" 2>/dev/null || true; wait "$simulator_pid" 2>/dev/null || true; rm -rf "$ports"' EXIT
    # The application looks for its ports once, at start: wait until COM1 is there.
    for _ in $(seq 100); do
        [ -e "$ports/COM1" ] && break
        kill -0 "$simulator_pid" 2>/dev/null || { echo "The simulated device did not start." >&2; exit 1; }
        sleep 0.1
    done
    export SONVALE_PORTS="$ports"
    echo "Simulated device on COM1 ($ports/COM1): use Device > Search, then the connect button."
fi

"$build/ui/sonvale"
