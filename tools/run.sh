#!/usr/bin/env bash
# Sets up a Debian machine, builds the program folder and starts the panel on your display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set). Start the panel from a desktop session," >&2
  echo "     or give it a virtual one: Xvfb :1 & DISPLAY=:1 bash tools/run.sh" >&2
  exit 1
fi
bash "$ROOT/tools/setup.sh"
build_all
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
make_prefix
cd "$BUILD_DIR/dist"
exec wine sfxpanel.exe
