#!/usr/bin/env bash
# Sets up a Debian machine, builds the program folder and starts the panel on your display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
if [ -z "${DISPLAY:-}" ]; then
  echo "run: built $BUILD_DIR/dist, but there is no display to show the panel on (DISPLAY is not set)." >&2
  echo "     Run this from a desktop session, or give it a virtual screen:" >&2
  echo "     Xvfb :1 & DISPLAY=:1 bash tools/run.sh" >&2
  exit 1
fi
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
make_prefix
cd "$BUILD_DIR/dist"
exec wine sfxpanel.exe
