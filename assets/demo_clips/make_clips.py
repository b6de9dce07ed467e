"""Makes one short demo clip per effect caption: a bright two-note cue, then the caption spoken.

The captions are taken from the layout table (app/layout.cpp), so the demo set always matches the
buttons. Usage: make_clips.py <layout.cpp> <output folder>
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ENTRY = re.compile(r'\{(\d+), "([^"]+)"')


def captions(layout_source):
    text = open(layout_source, encoding="utf-8").read()
    start = text.index("Rows()")
    found = []
    for number, caption in ENTRY.findall(text[start:]):
        if caption not in found:
            found.append(caption)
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
    layout_source, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    names = captions(layout_source)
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
