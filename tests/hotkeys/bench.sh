#!/usr/bin/env bash
# Prints how long a hotkey press takes to reach the device buffer, beside a click, on a real-time
# output (a PulseAudio null sink of the benchmark's own), and what the start-up walk costs.
# usage: tests/hotkeys/bench.sh <build dir> [presses]
set -euo pipefail
build=$(cd "$1" && pwd)
presses=${2:-100}
work=$(mktemp -d /tmp/hotkeybench.XXXXXX)
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build/wineprefix} LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree=;mshtml="

source "$(dirname "$0")/../../tools/env.sh"
start_virtual_screen  # the bench's panel is a real window, and SendInput needs a screen
start_null_sound_server "$work"
trap 'kill $PULSE_PID 2>/dev/null || true; stop_virtual_screen; rm -rf "$work"' EXIT
mkdir -p "$work/folder/plugins" "$work/folder/data/music"

cp "$build/dist/plugins/bass.dll" "$work/folder/plugins/"
sox -q -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.3 sine 1000 vol 0.3
lame --quiet -b 128 "$work/click.wav" "$work/folder/data/music/bench.mp3"
folder=$(winepath -w "$work/folder")
wine "$build/tests/hotkeys/hotkey_bench.exe" "$folder\\" bench "$presses"
printf '[hotkey]\r\nbtn1=65,3\r\nbtn2=66,3\r\nbtn_stop=83,3\r\n' > "$work/folder/qoKxConfig.ini"
wine "$build/tests/hotkeys/hotkey_bench.exe" startup "$folder\\" 20
