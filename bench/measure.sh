#!/usr/bin/env bash
# Builds a release build and measures Sonvale's performance figures against their targets:
# start-up to the first painted window, idle CPU and resident memory while connected with
# level polling, connect time as a ratio to the protocol's floor, graph update per drag step.
# Usage: bench/measure.sh            (build folder build-bench, or $SONVALE_BUILD_DIR)
# Runs the window under Xvfb when xvfb-run is installed, else on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
sonvale_install_packages

build=${SONVALE_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVALE_BUILD_TESTS=OFF -DSONVALE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_app bench_connect bench_graph -j "$(nproc)" >/dev/null

export LANG=C.UTF-8
if command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
    platform="xcb on Xvfb"
else
    display=()
    export QT_QPA_PLATFORM=offscreen
    platform="offscreen"
fi

echo "Measuring (about a minute)..." >&2
app=$("${display[@]}" "$build/bench/bench_app" --runs 7 --idle-seconds 15 2>/dev/null)
connect=$("$build/bench/bench_connect" --benchmark_format=json 2>/dev/null)
graph=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_graph" --benchmark_filter='BM_Graph(Band|LinkedBand|HighPass)DragStep' \
        --benchmark_min_time=1 --benchmark_format=json 2>/dev/null)

figure() { awk -v key="$1" '$1 == key { print $2 }' <<<"$app"; }
# A number from the benchmark JSON: the field of the first entry whose name matches.
json() { awk -v name="$2" -v field="\"$3\":" '
    $1 == "\"name\":" { current = index($2, name) > 0 }
    current && $1 == field { gsub(/,/, "", $2); print $2; exit }' <<<"$1"; }

startup=$(figure startup_ms_median)
cpu=$(figure idle_cpu_percent)
rss=$(figure rss_mb)
ratio=$(json "$connect" BM_ConnectToSimulatedDevice ratio_to_floor)
drag=$(json "$graph" BM_GraphBandDragStep real_time)
linked=$(json "$graph" BM_GraphLinkedBandDragStep real_time)
highpass=$(json "$graph" BM_GraphHighPassDragStep real_time)

row() { # name, value, unit, comparison, target
    local verdict
    verdict=$(awk -v v="$2" -v t="$5" -v op="$4" 'BEGIN {
        ok = (op == "<") ? (v < t) : (v <= t); print (v == "" ? "n/a" : ok ? "ok" : "MISSED") }')
    printf "| %-36s | %10s %-3s | %-10s | %-6s |\n" "$1" "$2" "$3" "$4 $5 $3" "$verdict"
}

echo
echo "Release build in $build; window on $platform; $(nproc) cores."
echo
printf "| %-36s | %-14s | %-10s | %-6s |\n" "Figure" "Measured" "Target" "Result"
printf "|%s|%s|%s|%s|\n" "$(printf -- '-%.0s' {1..38})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..12})" "--------"
row "Start-up to first painted window" "$startup" "ms" "<" 400
row "Idle CPU, connected, level polling" "$cpu" "%" "<" 1
row "Resident memory, connected" "$rss" "MB" "<" 80
row "Connect time / protocol floor" "$(awk -v r="$ratio" 'BEGIN { printf "%.3f", r }')" "" "<=" 1.05
row "Graph update per drag step (band)" "$(awk -v t="$drag" 'BEGIN { printf "%.3f", t / 1000 }')" "ms" "<" 2
row "  same, outputs linked" "$(awk -v t="$linked" 'BEGIN { printf "%.3f", t / 1000 }')" "ms" "<" 2
row "  same, high-pass point" "$(awk -v t="$highpass" 'BEGIN { printf "%.3f", t / 1000 }')" "ms" "<" 2
echo
echo "Start-up: median of 7 runs (slowest $(figure startup_ms_max) ms); idle: 15 s after connecting" \
     "($(figure level_readings_per_s) level readings/s, peak memory $(figure peak_rss_mb) MB," \
     "connect $(figure connect_s) s)."
