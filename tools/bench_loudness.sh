#!/usr/bin/env bash
# Prints what measuring the loudness of the 218 demo clips costs: the CPU seconds of one thread
# against the clips' playing time (goal: under 2 %), beside decoding them alone in the same run,
# and the time and extra memory of the leveller's low-priority thread measuring them all.
# Usage: bash tools/bench_loudness.sh
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
start_test_wine
work=$(mktemp -d /tmp/loudbench.XXXXXX)
trap 'stop_virtual_screen; rm -rf "$work"' EXIT
copy_program_folder "$work/folder"
wine "$BUILD_DIR/tests/audio/loudness_bench.exe" "$(winepath -w "$work/folder/plugins")" \
  "$(winepath -w "$work/folder/data/music")"
