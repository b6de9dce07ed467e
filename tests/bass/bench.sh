#!/usr/bin/env bash
# Prints the library's figures: start latency on a real-time (PulseAudio null sink) output,
# decode speed beside native mpg123, resampler THD+N, underruns and the cut-off delay under load
# beside a plain WASAPI player, idle CPU and the latency of a play from rest.
# usage: tests/bass/bench.sh [build dir] [part...]   (after a build with SFX_PARTS containing bass)
#   parts: latency decode resampler underruns cutoffs idle (all when none is named)
#   IDLE_SECONDS sets the idle run (60); UNDERRUN_SECONDS each of the two playbacks of the underrun run
#   (600: twenty minutes in all), CUTOFF_PLAYS the plays of each kind in the cut-off run (100),
#   BUSY_LOOPS the shell loops that load the machine meanwhile (2)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bass}" && pwd)
shift || true
parts=" ${*:-latency decode resampler underruns cutoffs idle} "
want() { [[ $parts == *" $1 "* ]]; }
work=$(mktemp -d /tmp/bassbench.XXXXXX)
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build/wineprefix} LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree=;mshtml="
export BASS_DLL="Z:$build/dist/plugins/bass.dll"
bench="$build/tests/bass/bench"

# A clock of its own: PulseAudio with one null sink, in a HOME of the benchmark's.
source "$here/../../tools/env.sh"
start_null_sound_server "$work"
busy=()
trap 'kill $PULSE_PID "${busy[@]}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

sox -q -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.05 sine 1000 vol 0.3
lame --quiet -b 128 "$work/click.wav" "$work/click.mp3"
sox -q -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 60 sine 300-3000 vol 0.5
lame --quiet -b 128 "$work/long.wav" "$work/long.mp3"

if want latency; then
  echo "== start latency (PulseAudio null sink), wav clip =="
  wine "$bench/bass_bench.exe" latency "Z:$work/click.wav" 200
  echo "== start latency, mp3 clip =="
  wine "$bench/bass_bench.exe" latency "Z:$work/click.mp3" 200
fi
if want decode; then
  # Ten minutes of audio, so that both CPU times are far above time's 10 ms resolution.
  sox -q -n -r 44100 -c 2 -b 16 "$work/ten.wav" synth 600 sine 300-3000 vol 0.5
  lame --quiet -b 128 "$work/ten.wav" "$work/ten.mp3"
  echo "== decode speed, 600 s 128 kbit/s mp3 =="
  wine "$bench/bass_bench.exe" decode "Z:$work/ten.mp3"
  cpu=$( { /usr/bin/time -f "%U %S" mpg123 -q -s "$work/ten.mp3" >/dev/null; } 2>&1 | awk '{print $1 + $2}')
  echo "native mpg123: 600.0 s of audio in $cpu s CPU = $(echo "600 / $cpu" | bc)x per core"
fi
if want resampler; then
  echo "== resampler =="
  wine "$bench/bass_resampler_bench.exe"
fi
if want underruns || want cutoffs; then
  for _ in $(seq "${BUSY_LOOPS:-2}"); do sh -c 'while :; do :; done' & busy+=($!); done
  if want underruns; then
    echo "== underruns, ${UNDERRUN_SECONDS:-600} s each, under ${BUSY_LOOPS:-2} busy loops =="
    wine "$bench/bass_bench.exe" underruns "Z:$work/long.wav" "Z:$work/click.wav" "${UNDERRUN_SECONDS:-600}"
  fi
  if want cutoffs; then
    echo "== cut-offs, ${CUTOFF_PLAYS:-100} of each kind, under ${BUSY_LOOPS:-2} busy loops =="
    wine "$bench/bass_bench.exe" cutoffs "Z:$work/long.wav" "Z:$work/click.mp3" "${CUTOFF_PLAYS:-100}"
  fi
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}"; fi
  busy=()
fi
want idle || exit 0
echo "== idle CPU over ${IDLE_SECONDS:-60} s, then plays from rest =="
wine "$bench/bass_bench.exe" idle "Z:$work/click.wav" "${IDLE_SECONDS:-60}"
