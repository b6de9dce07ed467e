#!/usr/bin/env bash
# Prints the panel's start-up time beside a bare Win32 window with as many plain buttons, twice:
# with a sound output to open (a PulseAudio null sink of its own, as on a machine with a sound
# card), and with no audio driver at all, where the panel opens nothing. The panel's two medians
# differ by what opening the output costs at start.
# usage: bash tools/bench_startup.sh [rounds]
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
start_test_wine
work=$(mktemp -d /tmp/startbench.XXXXXX)
mkdir -p "$work/folder"
start_null_sound_server "$work"
trap 'kill $PULSE_PID 2>/dev/null || true; stop_virtual_screen; rm -rf "$work"' EXIT
copy_program_folder "$work/folder"
cp "$BUILD_DIR/tests/app/bare_window.exe" "$BUILD_DIR/tests/app/bare_window_v6.exe" "$work/folder/"
wineserver -p 60  # keep one Wine server for every run, so each start is measured alike
folder=$(winepath -w "$work/folder")

# The panel, a bare window with as many plain buttons, and the same bare window with the
# program's manifest (common controls 6, as the panel uses).
run_rounds() {
  wine "$BUILD_DIR/tests/app/startup_bench.exe" "${1:-25}" "$folder\\sfxpanel.exe" SfxPanelMainWindow \
    "$folder\\bare_window.exe" BareButtonsWindow "$folder\\bare_window_v6.exe" BareButtonsWindow
}
echo "== with a sound output (PulseAudio null sink): the panel opens it, as at every start =="
run_rounds "${1:-25}"
echo "== with no audio driver: the panel finds no output to open =="
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d;winealsa.drv=d" run_rounds "${1:-25}"
