#!/bin/sh
# Runs the real-start benchmark as a desktop would run the program: a virtual X server
# (Xvfb, 1920 x 1080) with a window manager (openbox, when installed), the benchmark's
# DISPLAY pointing at it, torn down afterwards.
#
#   bench/real_start.sh [build folder] [benchmark flags ...]
#
# Needs the Debian packages xvfb and openbox, and libxcb-damage0-dev to build the benchmark.
set -eu
build=build
if [ $# -gt 0 ] && [ -d "$1" ]; then
    build=$1
    shift
fi
bench="$build/bench/app_real_start_bench"
[ -x "$bench" ] || { echo "no $bench: build the app_real_start_bench target" >&2; exit 1; }

runtime=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$runtime/display" 2>/dev/null &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
while [ ! -s "$runtime/display" ]; do sleep 0.05; done
DISPLAY=:$(cat "$runtime/display")
export DISPLAY
export XDG_RUNTIME_DIR="$runtime"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
else
    echo "openbox is not installed: timing without a window manager" >&2
fi
"$bench" "$@"
