#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test (unit and end to end).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/tools/setup.sh"
build_all

# One Wine prefix and one X server for the whole run.
export WINEPREFIX=$BUILD_DIR/wineprefix
export HOME_FOR_TESTS=$BUILD_DIR/testhome
mkdir -p "$HOME_FOR_TESTS"
display=99
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
cleanup() { wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; }
trap cleanup EXIT
make_prefix

cd "$BUILD_DIR"
ctest --output-on-failure -j1 "$@"
