#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test: the unit tests (ctest -L unit),
# then the end-to-end ones (ctest -L e2e). Prints how long each took at the end. Arguments go to
# both ctest runs (for instance -R <name> to run some tests only).
set -euo pipefail
began=$SECONDS
source "$(dirname "$0")/env.sh"
setup_and_build

# Tests keep out of the user's home: the prefix's desktop and documents folders live here.
export HOME=$BUILD_DIR/testhome
mkdir -p "$HOME"
# Shortcuts made by the tests must not become desktop entries of the host, and a program that
# crashes ends at once with its fault printed instead of waiting on Wine's debugger.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d;winedbg.exe=d"
# One Wine prefix and one X server for the whole run.
start_test_wine

cd "$BUILD_DIR"
status=0
unit_began=$SECONDS
# Two at a time: the tests that use the one desktop hold the wine_desktop lock, the rest run beside them.
ctest --output-on-failure -L unit -j2 "$@" || status=1
e2e_began=$SECONDS
ctest --output-on-failure -L e2e -j1 "$@" || status=1
ended=$SECONDS
echo "test times: unit $((e2e_began - unit_began)) s (goal: at most 120 s), end-to-end $((ended - e2e_began)) s," \
     "all tests $((ended - unit_began)) s (goal: at most 480 s); the whole command $((ended - began)) s" \
     "with set-up and build"
exit $status
