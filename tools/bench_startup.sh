#!/usr/bin/env bash
# Prints the panel's start-up time beside a bare Win32 window with as many plain buttons, twice:
# with a sound output to open (a PulseAudio null sink of its own, as on a machine with a sound
# card), and with no audio driver at all, where the panel opens nothing. The panel's two medians
# differ by what opening the output costs at start. In the same rounds the panel starts with even
# loudness on, with a full cache (every clip known) and with an empty one (all 248 clips, the 30
# slots assigned, measured in the background at each start: a folder stands where the cache file
# would be, so nothing is kept between starts); their ratios to the panel with it off are the cost.
# usage: bash tools/bench_startup.sh [rounds]
set -euo pipefail
source "$(dirname "$0")/env.sh"
setup_and_build
start_test_wine
work=$(mktemp -d /tmp/startbench.XXXXXX)
mkdir -p "$work/folder"
start_null_sound_server "$work"
trap 'kill $PULSE_PID 2>/dev/null || true; stop_virtual_screen; rm -rf "$work"' EXIT
wineserver -p 60  # keep one Wine server for every run, so each start is measured alike
copy_program_folder "$work/folder"
cp "$BUILD_DIR/tests/app/bare_window.exe" "$BUILD_DIR/tests/app/bare_window_v6.exe" "$work/folder/"
# Even loudness on: the same folder twice more, its executable named for the case, the slots
# assigned to demo clips; one with the cache filled beforehand, one that never keeps one.
for case in full empty; do
  copy_program_folder "$work/$case"
  mv "$work/$case/sfxpanel.exe" "$work/$case/sfxpanel_loudness_$case.exe"
  python3 - "$work/$case" "$(winepath -w "$work/$case")" <<'PY'
import os, sys
folder, windows = sys.argv[1], sys.argv[2]
clips = sorted(os.listdir(os.path.join(folder, "data", "music")))[:30]
lines = ["[init]", "writeFile=1", "[music]", "loudness=1"]
lines += [f"file{i + 1}={windows}\\data\\music\\{clip}" for i, clip in enumerate(clips)]
with open(os.path.join(folder, "qoKxConfig.ini"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
PY
done
mkdir "$work/empty/loudness.cache"
wine "$BUILD_DIR/tests/audio/loudness_bench.exe" "$(winepath -w "$work/full/plugins")" \
  "$(winepath -w "$work/full/data/music")" "$(winepath -w "$work/full/loudness.cache")" > /dev/null
folder=$(winepath -w "$work/folder")
full=$(winepath -w "$work/full")
empty=$(winepath -w "$work/empty")

# The panel, a bare window with as many plain buttons, and the same bare window with the
# program's manifest (common controls 6, as the panel uses).
run_rounds() {
  wine "$BUILD_DIR/tests/app/startup_bench.exe" "${1:-25}" "$folder\\sfxpanel.exe" SfxPanelMainWindow \
    "$folder\\bare_window.exe" BareButtonsWindow "$folder\\bare_window_v6.exe" BareButtonsWindow \
    "$full\\sfxpanel_loudness_full.exe" SfxPanelMainWindow "$empty\\sfxpanel_loudness_empty.exe" SfxPanelMainWindow
}
echo "== with a sound output (PulseAudio null sink): the panel opens it, as at every start =="
run_rounds "${1:-25}"
echo "== with no audio driver: the panel finds no output to open =="
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d;winealsa.drv=d" run_rounds "${1:-25}"
