#!/usr/bin/env bash
# Prints the panel's start-up time beside a bare Win32 window with as many plain buttons.
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
start_test_wine
bench=$(mktemp -d)
copy_program_folder "$bench"
cp "$BUILD_DIR/tests/app/bare_window.exe" "$BUILD_DIR/tests/app/bare_window_v6.exe" "$bench/"
wineserver -p 60  # keep one Wine server for every run, so each start is measured alike
# The panel, a bare window with as many plain buttons, and the same bare window with the
# program's manifest (common controls 6, as the panel uses).
wine "$BUILD_DIR/tests/app/startup_bench.exe" "${1:-25}" "$(winepath -w "$bench/sfxpanel.exe")" SfxPanelMainWindow \
  "$(winepath -w "$bench/bare_window.exe")" BareButtonsWindow \
  "$(winepath -w "$bench/bare_window_v6.exe")" BareButtonsWindow
rm -rf "$bench"
