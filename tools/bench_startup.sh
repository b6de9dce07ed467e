#!/usr/bin/env bash
# Prints the panel's start-up time beside a bare Win32 window with as many plain buttons.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/tools/setup.sh"
build_all
export WINEPREFIX=$BUILD_DIR/wineprefix
display=99
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
make_prefix
bench=$(mktemp -d)
cp -r "$BUILD_DIR/dist/." "$bench/"
printf '[init]\r\nwriteFile=1\r\n' > "$bench/qoKxConfig.ini"   # no desktop shortcut from the benchmark
cp "$BUILD_DIR/tests/app/bare_window.exe" "$bench/"
wineserver -p 60  # keep one Wine server for every run, so each start is measured alike
wine "$BUILD_DIR/tests/app/startup_bench.exe" "$(winepath -w "$bench/sfxpanel.exe")" SfxPanelMainWindow \
  "$(winepath -w "$bench/bare_window.exe")" BareButtonsWindow "${1:-15}"
rm -rf "$bench"
