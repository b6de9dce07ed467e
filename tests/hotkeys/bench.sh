#!/usr/bin/env bash
# Prints how long a hotkey press takes to reach the device buffer, beside a click, on a real-time
# output (a PulseAudio null sink of the benchmark's own), and what the start-up walk costs.
# usage: tests/hotkeys/bench.sh <build dir> [presses]
set -euo pipefail
build=$(cd "$1" && pwd)
presses=${2:-100}
work=$(mktemp -d /tmp/hotkeybench.XXXXXX)
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build/wineprefix} LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree=;mshtml="

export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/folder/plugins" "$work/folder/data/music"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -L "module-null-sink sink_name=stage rate=48000" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/native" >/dev/null 2>&1 &
pa=$!
trap 'kill $pa 2>/dev/null || true; rm -rf "$work"' EXIT
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/native
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/native" ] && break; sleep 0.1; done

cp "$build/dist/plugins/bass.dll" "$work/folder/plugins/"
sox -q -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.3 sine 1000 vol 0.3
lame --quiet -b 128 "$work/click.wav" "$work/folder/data/music/bench.mp3"
folder=$(winepath -w "$work/folder")
wine "$build/tests/hotkeys/hotkey_bench.exe" "$folder\\" bench "$presses"
printf '[hotkey]\r\nbtn1=65,3\r\nbtn2=66,3\r\nbtn_stop=83,3\r\n' > "$work/folder/qoKxConfig.ini"
wine "$build/tests/hotkeys/hotkey_bench.exe" startup "$folder\\" 20
