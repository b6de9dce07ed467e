#!/usr/bin/env bash
# Builds the decoders' libFuzzer target natively with clang (address and undefined-behaviour sanitizers) and runs it
# for a while (default 60 s) from a seed corpus of small files made with lame and sox.
# Usage: run_fuzz.sh [SECONDS] [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../../../bass/decode" && pwd)
seconds=${1:-60}
work=${2:-${TMPDIR:-/tmp}/bassdecode-fuzz}
mkdir -p "$work/corpus" "$work/seeds"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$here/fuzz_decoder.cpp" "$src"/*.cpp -o "$work/fuzz_decoder"

if [ -z "$(ls -A "$work/seeds")" ]; then
  (
    cd "$work/seeds"
    sox -r 8000 -c 1 -n -b 16 s8.wav synth 0.2 sine 300 vol 0.5
    sox -r 22050 -c 2 -n -b 16 s22.wav synth 0.1 sine 300 sine 400 vol 0.5
    lame --quiet -b 32 s8.wav l3_8k.mp3
    lame --quiet -b 64 --add-id3v2 --tt T s22.wav l3_22k.mp3
    lame --quiet -t -b 32 s8.wav l3_notag.mp3
    sox s22.wav -C 64 l2.mp2
    sox s8.wav -e ima-adpcm ima.wav
    sox s8.wav -b 24 s24.wav
    sox s8.wav -e float f32.wav
  )
fi

cd "$work"
"$work/fuzz_decoder" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus seeds 2>&1 | tee fuzz.log | grep -E '^(#[0-9]+ +(DONE|INITED)|Done|==|SUMMARY|stat::number_of_executed_units)' || true
grep -q 'Done [0-9]* runs' fuzz.log && ! grep -q 'ERROR:' fuzz.log
