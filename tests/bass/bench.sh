#!/usr/bin/env bash
# Prints the library's figures: start latency on a real-time (PulseAudio null sink) output,
# decode speed beside native mpg123, resampler THD+N, underruns and the cut-off delay under load
# beside a plain WASAPI player (with a download whose decoder stalls 500 ms every 5 s playing too),
# call times on the caller's thread beside that download, the time to open an hour of MP3, idle CPU
# and the latency of a play from rest.
# usage: tests/bass/bench.sh [build dir] [part...]   (after a build with SFX_PARTS containing bass)
#   parts: latency decode resampler underruns cutoffs calls open idle (all when none is named)
#   IDLE_SECONDS sets the idle run (60); UNDERRUN_SECONDS each of the two playbacks of the underrun run
#   (60; UNDERRUN_SECONDS=600 is the ten-minute run), CUTOFF_PLAYS the plays of each kind in the cut-off
#   run (100), CALL_SECONDS each half of the call-time run (30), BUSY_LOOPS the shell loops that load
#   the machine meanwhile (2). BASS_DLL (a Windows path) runs the figures of another build's bass.dll.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bass}" && pwd)
shift || true
parts=" ${*:-latency decode resampler underruns cutoffs calls open idle} "
want() { [[ $parts == *" $1 "* ]]; }
work=$(mktemp -d /tmp/bassbench.XXXXXX)
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build/wineprefix} LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree=;mshtml="
export BASS_DLL=${BASS_DLL:-"Z:$build/dist/plugins/bass.dll"}
bench="$build/tests/bass/bench"

# A clock of its own: PulseAudio with one null sink, in a HOME of the benchmark's.
source "$here/../../tools/env.sh"
start_null_sound_server "$work"
busy=()
server=
trap 'kill $PULSE_PID $server "${busy[@]}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

sox -q -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.05 sine 1000 vol 0.3
lame --quiet -b 128 "$work/click.wav" "$work/click.mp3"
sox -q -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 60 sine 300-3000 vol 0.5
lame --quiet -b 128 "$work/long.wav" "$work/long.mp3"

# A download whose decoder stalls: its server sends at the play rate of 128 kbit/s and goes silent
# for 500 ms every 5 s.
if want underruns || want calls; then
  python3 "$here/bench/stalling_server.py" "$work/long.mp3" 16000 "$work/port" 500 5000 &
  server=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  stalling_url="http://127.0.0.1:$(cat "$work/port")/long.mp3"
fi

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
  ours=$(wine "$bench/bass_bench.exe" decode "Z:$work/ten.mp3")
  echo "$ours"
  cpu=$( { /usr/bin/time -f "%U %S" mpg123 -q -w /dev/null "$work/ten.mp3"; } 2>&1 | awk '{print $1 + $2}')
  native=$(echo "scale=1; 600 / $cpu" | bc)
  echo "native mpg123 -w /dev/null: 600.0 s of audio in $cpu s CPU = ${native}x per core"
  # Wine's MP3 codec is mpg123 too: what is lost is Wine's, the codec interface's and the decode queue's.
  echo "$ours" | awk -v n="$native" '{for (i = 1; i < NF; i++) if ($(i + 1) == "per" && $i ~ /x$/) v = $i}
    END {sub(/x$/, "", v); printf "bass.dll / native mpg123 (CPU per second of audio): %.2f\n", v / n}'
fi
if want resampler; then
  echo "== resampler =="
  wine "$bench/bass_resampler_bench.exe"
fi
if want underruns || want cutoffs; then
  for _ in $(seq "${BUSY_LOOPS:-2}"); do sh -c 'while :; do :; done' & busy+=($!); done
  if want underruns; then
    echo "== underruns, ${UNDERRUN_SECONDS:-60} s each, under ${BUSY_LOOPS:-2} busy loops =="
    wine "$bench/bass_bench.exe" underruns "Z:$work/long.wav" "Z:$work/click.wav" "${UNDERRUN_SECONDS:-60}" \
      "$stalling_url"
  fi
  if want cutoffs; then
    echo "== cut-offs, ${CUTOFF_PLAYS:-100} of each kind, under ${BUSY_LOOPS:-2} busy loops =="
    wine "$bench/bass_bench.exe" cutoffs "Z:$work/long.wav" "Z:$work/click.mp3" "${CUTOFF_PLAYS:-100}"
  fi
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}"; fi
  busy=()
fi
if want calls; then
  echo "== call times, ${CALL_SECONDS:-30} s alone and ${CALL_SECONDS:-30} s beside a stalling download =="
  wine "$bench/bass_bench.exe" calls "Z:$work/long.wav" "Z:$work/click.mp3" "$stalling_url" "${CALL_SECONDS:-30}"
fi
if want open; then
  # An hour of noise, CBR and VBR, made once into the build dir (encoding takes a minute or two).
  media="$build/bench-media"
  mkdir -p "$media"
  for kind in cbr vbr; do
    [ -s "$media/hour_$kind.mp3" ] && continue
    opts=(-b 128)
    [ $kind = vbr ] && opts=(-V 4)
    sox -q -n -r 44100 -c 2 -b 16 -t wav - synth 3600 pinknoise vol 0.3 |
      lame --quiet "${opts[@]}" - "$media/hour_$kind.mp3.part"
    mv "$media/hour_$kind.mp3.part" "$media/hour_$kind.mp3"
  done
  for kind in cbr vbr; do
    echo "== opening a 60-minute $kind mp3 =="
    wine "$bench/bass_bench.exe" open "Z:$media/hour_$kind.mp3" 20
  done
fi
want idle || exit 0
echo "== idle CPU over ${IDLE_SECONDS:-60} s, then plays from rest =="
wine "$bench/bass_bench.exe" idle "Z:$work/click.wav" "${IDLE_SECONDS:-60}"
