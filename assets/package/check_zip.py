"""Checks the Windows zip: exactly the two programs, plugins/bass.dll, every clip of the program
folder and 说明.txt (GBK, with its Chinese and English halves), and nothing else.

Usage: check_zip.py <program folder> <zip>
"""
import os
import sys
import zipfile

folder, package = sys.argv[1:3]
music = os.path.join(folder, "data", "music")
expected = {"sfxpanel/sfxpanel.exe", "sfxpanel/introplayer.exe", "sfxpanel/plugins/bass.dll", "sfxpanel/说明.txt"}
expected |= {"sfxpanel/data/music/" + n for n in os.listdir(music) if n.lower().endswith(".mp3")}
failures = []
with zipfile.ZipFile(package) as z:
    names = set(z.namelist())
    if names != expected:
        failures.append(f"extra {sorted(names - expected)[:5]}, missing {sorted(expected - names)[:5]}")
    for name in expected & names:
        if name != "sfxpanel/说明.txt":
            data = z.read(name)
            with open(os.path.join(folder, *name.split("/")[1:]), "rb") as original:
                if data != original.read():
                    failures.append(f"{name} differs from the program folder's")
    if "sfxpanel/说明.txt" in names:
        text = z.read("sfxpanel/说明.txt").decode("gbk")
        for phrase in ("如何启动", "data\\music", "自定义音效", "qoKxConfig.ini", "How to start", "Resetting the settings",
                       "响度均衡", "Even loudness"):
            if phrase not in text:
                failures.append(f"说明.txt lacks {phrase!r}")
        if "\r\n" not in text or "\n" in text.replace("\r\n", ""):
            failures.append("说明.txt line ends are not CR LF")
for failure in failures:
    print("FAIL:", failure)
print(f"{len(expected) - 4} clips, 3 program files and 说明.txt expected")
print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
