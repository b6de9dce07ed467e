#!/usr/bin/env bash
# Prints the panel's click-to-sound time on a real-time output (a PulseAudio null sink of its own),
# with the playing mark and without it, what opening the output costs, the panel's CPU at rest and
# while a clip sounds (with the mark and without it), and memory and handles over many clicks.
# Usage: bash tools/bench_click.sh [clicks] [memory clicks] [CPU seconds]
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
start_test_wine
work=$(mktemp -d /tmp/clickbench.XXXXXX)
mkdir -p "$work/folder"
start_null_sound_server "$work"
trap 'kill $PULSE_PID 2>/dev/null || true; stop_virtual_screen; rm -rf "$work"' EXIT

copy_program_folder "$work/folder"
cp "$BUILD_DIR/tests/app/click_bench.exe" "$work/folder/"
# Short clips on the two buttons clicked in turn: 群众笑声 and 激烈掌声.
sox -q -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.2 sine 1000 vol 0.3
for caption in 群众笑声 激烈掌声; do lame --quiet -b 128 "$work/click.wav" "$work/folder/data/music/$caption.mp3"; done
# A clip that sounds all through each CPU stretch: 多人笑声.
cpu_seconds=${3:-10}
sox -q -n -r 44100 -c 2 -b 16 "$work/long.wav" synth $((cpu_seconds + 5)) sine 500 vol 0.3
lame --quiet -b 128 "$work/long.wav" "$work/folder/data/music/多人笑声.mp3"
wine "$work/folder/click_bench.exe" "${1:-200}" "${2:-1000}" "$cpu_seconds"
