#!/usr/bin/env bash
# Makes the decoder tests' audio files and their reference decodes with the host's sox, lame and mpg123.
# Usage: make_fixtures.sh OUT_DIR
set -euo pipefail
# Repeatable dither: the same files on every build, so the codec comparisons below are the same too.
export SOX_OPTS="-R"
out=$1
mkdir -p "$out"
cd "$out"

# Sources: sines of an exact sample count (options before -n set the generator's own rate).
sox -r 44100 -c 2 -n -b 16 src44s.wav synth 44100s sine 440 sine 660 vol 0.5
sox -r 44100 -c 1 -n -b 16 src44m.wav synth 44100s sine 440 vol 0.5
sox -r 22050 -c 2 -n -b 16 src22s.wav synth 22050s sine 440 sine 550 vol 0.5
sox -r 8000 -c 1 -n -b 16 src8m.wav synth 8000s sine 300 vol 0.5
sox -r 44100 -c 2 -n -b 16 bench.wav synth 30 sine 440 sine 660 vol 0.5

# MPEG audio, and what mpg123 makes of it (gapless: it trims what the LAME tag says).
lame --quiet -b 128 src44s.wav l3_44k_stereo.mp3
lame --quiet -b 64 -m m src44m.wav l3_44k_mono.mp3
lame --quiet -b 64 src22s.wav l3_22k_stereo.mp3
lame --quiet -b 32 src8m.wav l3_8k_mono.mp3  # 16 kbit/s frames are too small for the tag
lame --quiet -V 2 src44s.wav l3_vbr.mp3
lame --quiet -t -b 128 src44s.wav l3_notag.mp3
lame --quiet -p -b 128 src44s.wav l3_crc.mp3
lame --quiet -b 128 --add-id3v2 --tt Title --ta Artist src44s.wav l3_id3.mp3
lame --quiet -b 128 bench.wav bench.mp3
sox src44s.wav -C 192 l2_44k_stereo.mp2
sox src22s.wav -C 64 l2_22k_stereo.mp2
for f in *.mp3 *.mp2; do mpg123 -q -s "$f" > "$f.raw"; done

# WAVE variants of the stereo source, and sox's 16-bit reading of each (no dither).
sox src44s.wav -b 8 -e unsigned w_u8.wav
sox src44s.wav -b 16 w_s16.wav
sox src44s.wav -b 24 w_s24.wav
sox src44s.wav -b 32 -e signed w_s32.wav
sox src44s.wav -b 32 -e float w_f32.wav
sox src44s.wav -b 64 -e float w_f64.wav
sox src44s.wav -t wavpcm -b 24 w_s24_plain.wav
sox src44s.wav -e ima-adpcm w_ima.wav
sox src44s.wav -e ms-adpcm w_msadpcm.wav
sox src44s.wav -e u-law w_ulaw.wav
sox src44s.wav -e a-law w_alaw.wav
for f in w_*.wav; do sox "$f" -D -t raw -e signed -b 16 "$f.raw"; done
rm -f src*.wav bench.wav
