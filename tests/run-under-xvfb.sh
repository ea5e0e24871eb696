#!/bin/sh
# Runs a test program on an X server of its own (Xvfb through xvfb-run) with Qt's xcb platform.
# Without xvfb-run the program runs offscreen with SONVALE_X11_MISSING set, and its tests
# report themselves skipped.
# Usage: run-under-xvfb.sh <program> [arguments]
if command -v xvfb-run >/dev/null 2>&1; then
    # xvfb-run -a takes the first free display from the number given; starting from a number
    # of our own keeps two runs that start at once from choosing the same display.
    exec env QT_QPA_PLATFORM=xcb xvfb-run -a -n $((100 + $$ % 800)) \
        -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
fi
echo "xvfb-run is not installed: the tests on an X server are skipped." >&2
exec env QT_QPA_PLATFORM=offscreen SONVALE_X11_MISSING=1 "$@"
