"""Packs the ready program folder into one zip for Windows: the two programs, the audio library,
every clip and a short 说明.txt (GBK with CRLF line ends, as Notepad on a Chinese Windows reads it).
Nothing else goes in: no settings file, no test programs.

Usage: make_zip.py <program folder> <readme (UTF-8)> <output zip>
"""
import os
import sys
import zipfile

ROOT = "sfxpanel"
PROGRAMS = ["sfxpanel.exe", "introplayer.exe", os.path.join("plugins", "bass.dll")]
README = "说明.txt"


def members(folder):
    """(path in the folder, name in the zip) of everything the zip holds."""
    music = os.path.join("data", "music")
    clips = sorted(n for n in os.listdir(os.path.join(folder, music)) if n.lower().endswith(".mp3"))
    for path in PROGRAMS + [os.path.join(music, n) for n in clips]:
        yield os.path.join(folder, path), ROOT + "/" + path.replace(os.sep, "/")


def main():
    folder, readme, output = sys.argv[1:4]
    text = open(readme, encoding="utf-8").read().replace("\r\n", "\n").replace("\n", "\r\n")
    missing = [path for path, _ in members(folder) if not os.path.isfile(path)]
    if missing:
        sys.exit("make_zip: missing from the program folder: " + ", ".join(missing))
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as package:
        for path, name in members(folder):
            package.write(path, name)
        package.writestr(ROOT + "/" + README, text.encode("gbk"))
    os.replace(partial, output)


if __name__ == "__main__":
    main()
