#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test (unit and end to end).
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build

# Tests keep out of the user's home: the prefix's desktop and documents folders live here.
export HOME=$BUILD_DIR/testhome
mkdir -p "$HOME"
# Shortcuts made by the tests must not become desktop entries of the host.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
# One Wine prefix and one X server for the whole run.
start_test_wine

cd "$BUILD_DIR"
ctest --output-on-failure -j1 "$@"
