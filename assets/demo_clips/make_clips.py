"""Makes one short demo clip per effect caption: a bright two-note cue, then the caption spoken.

The captions are taken from the effect button table (app/effect_buttons.tsv), which the program is built
from too, so the demo set always matches the buttons. Usage: make_clips.py <effect_buttons.tsv> <output folder>
"""
import csv
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def captions(table):
    """Each caption once, in table order (some buttons share a caption and so a clip)."""
    with open(table, encoding="utf-8", newline="") as source:
        lines = [line for line in source if line.strip() and not line.startswith("#")]
    found = []
    for row in csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE):
        if row["caption"] not in found:
            found.append(row["caption"])
    return found


def make_clip(caption, folder, index):
    target = os.path.join(folder, caption + ".mp3")
    with tempfile.TemporaryDirectory() as work:
        speech = os.path.join(work, "speech.wav")
        cue = os.path.join(work, "cue.wav")
        mixed = os.path.join(work, "clip.wav")
        subprocess.run(["espeak-ng", "-v", "cmn", "-s", "170", "-w", speech, caption], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A different pair of notes per clip, so clips are told apart by ear too.
        low = 440 + 20 * (index % 12)
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", cue, "synth", "0.09", "pluck", str(low),
                        "synth", "0.12", "pluck", str(low * 3 // 2), "gain", "-6"],
                       check=True)
        subprocess.run(["sox", cue, "-r", "44100", "-c", "1", speech, "-r", "44100", "-c", "2", mixed,
                        "rate", "44100", "norm", "-3"], check=True)
        subprocess.run(["lame", "--quiet", "-b", "96", mixed, target], check=True)


def main():
    table, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    names = captions(table)
    with ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(lambda item: make_clip(item[1], folder, item[0]), enumerate(names)))
    # Every effect button must sound: the build fails when a caption is left without its clip.
    lacking = [n for n in names if not os.path.isfile(os.path.join(folder, n + ".mp3")) or
               os.path.getsize(os.path.join(folder, n + ".mp3")) == 0]
    if lacking:
        sys.exit(f"demo clips: no clip for {', '.join(lacking)}")
    print(f"demo clips: {len(names)} in {folder}")


if __name__ == "__main__":
    main()
