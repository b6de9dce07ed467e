#!/usr/bin/env bash
# Takes a screenshot of the running panel under a private Xvfb, for the README: docs/panel.png.
# Usage: bash tools/screenshot.sh [strip item 1..6] [output.png]
set -euo pipefail
source "$(dirname "$0")/env.sh"
item=${1:-1}
out=${2:-$ROOT/docs/panel.png}
setup_and_build
start_test_wine
folder=$(mktemp -d)
trap 'stop_virtual_screen; rm -rf "$folder"' EXIT
copy_program_folder "$folder"
(cd "$folder" && wine sfxpanel.exe >/dev/null 2>&1 &)
wine "$BUILD_DIR/tests/e2e/wprobe.exe" wait SfxPanelMainWindow 30000 >/dev/null
read -r left top width height < <(wine "$BUILD_DIR/tests/e2e/wprobe.exe" window SfxPanelMainWindow | head -1 | tr -d '\r')
if [ "$item" != 1 ]; then
  # Strip item k lies at 16 + 73 (k - 1) + 35, 109 in the window.
  xdotool mousemove --sync $((left + 16 + 73 * (item - 1) + 35)) $((top + 109)) click 1
fi
xdotool mousemove 0 0
sleep 1
mkdir -p "$(dirname "$out")"
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out"
wine "$BUILD_DIR/tests/e2e/wprobe.exe" close SfxPanelMainWindow >/dev/null || true
echo "screenshot: $out"
