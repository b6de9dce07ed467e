#!/usr/bin/python3
"""Runs introplayer.exe under Wine and Xvfb: the window opens centred, out of the taskbar, moves when dragged by
a visible point (not by a transparent one) with the X pointer, shows a picture, and the program ends about 2.3 s
after its window appeared. Saves a screenshot taken mid-run to SHOT_PATH.

Usage: intro_player_e2e.py DIST_DIR SHOT_PATH
"""
import os
import subprocess
import sys
import time

from PIL import Image

W, H = 495, 331


def find_window():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "VEXA"], capture_output=True,
                         text=True).stdout.split()
    return out[0] if out else None


def geometry(window_id):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id], capture_output=True,
                         text=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def drag(x, y, dx, dy):
    steps = ["mousemove", str(x), str(y), "mousedown", "1"]
    for i in range(1, 5):
        steps += ["sleep", "0.03", "mousemove", str(x + dx * i // 4), str(y + dy * i // 4)]
    steps += ["sleep", "0.05", "mouseup", "1", "sleep", "0.1"]
    subprocess.run(["xdotool"] + steps, check=False)


def window_states(window_id):
    return subprocess.run(["xprop", "-id", window_id, "_NET_WM_STATE"], capture_output=True, text=True).stdout


def main():
    dist, shot = sys.argv[1], sys.argv[2]
    errors = []
    proc = subprocess.Popen(["wine", os.path.join(dist, "introplayer.exe")], cwd=dist,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window, appeared = None, None
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and proc.poll() is None:
        window = find_window()
        if window:
            appeared = time.monotonic()
            break
        time.sleep(0.02)
    if not window:
        print("FAIL: the intro window never appeared")
        proc.kill()
        return 1
    geo = geometry(window)
    states = window_states(window)
    x0, y0 = int(geo.get("X", 0)), int(geo.get("Y", 0))
    drag(x0 + 3, y0 + 3, 40, 30)  # a fully transparent corner: nothing to hold
    after_corner = geometry(window)
    drag(x0 + W // 2, y0 + H // 2 - 40, 40, 30)  # the emblem
    after_emblem = geometry(window)
    time.sleep(max(0.0, appeared + 1.2 - time.monotonic()))
    subprocess.run(["import", "-window", "root", shot], check=False)
    proc.wait(timeout=30)
    lifetime_ms = (time.monotonic() - appeared) * 1000

    screen = Image.open(shot).convert("RGB")
    sw, sh = screen.size
    left, top = (sw - W) // 2, (sh - H) // 2
    if (x0, y0) != (left, top):
        errors.append("window at %d,%d, expected centred at %d,%d" % (x0, y0, left, top))
    moved = [(int(g.get("X", 0)) - x0, int(g.get("Y", 0)) - y0) for g in (after_corner, after_emblem)]
    if moved != [(0, 0), (40, 30)]:
        errors.append("moved by %s after the corner drag and %s after the emblem drag, expected (0, 0) and (40, 30)"
                      % (moved[0], moved[1]))
    left, top = left + moved[1][0], top + moved[1][1]
    if (int(geo.get("WIDTH", 0)), int(geo.get("HEIGHT", 0))) != (W, H):
        errors.append("window size %sx%s, expected %dx%d" % (geo.get("WIDTH"), geo.get("HEIGHT"), W, H))
    inside = screen.crop((left, top, left + W, top + H))
    lit = sum(1 for p in inside.getdata() if max(p) > 24)
    outside_lit = sum(1 for p in screen.crop((0, 0, sw, max(0, top - 1))).getdata() if max(p) > 24)
    print("window id %s at %d,%d, then moved by %s and %s; lit pixels inside %d (%.0f%%), above %d; lived %.0f ms after appearing" %
          (window, x0, y0, moved[0], moved[1], lit, 100.0 * lit / (W * H), outside_lit, lifetime_ms))
    if "_NET_WM_STATE_SKIP_TASKBAR" not in states:
        errors.append("window is not kept out of the taskbar: %s" % states.strip())
    if lit < W * H // 5:
        errors.append("only %d lit pixels in the window area: no picture shown" % lit)
    if outside_lit:
        errors.append("%d lit pixels above the window: drawn outside it" % outside_lit)
    if not 1200 <= lifetime_ms <= 4000:
        errors.append("ended %.0f ms after the window appeared, expected about 2300" % lifetime_ms)
    if proc.returncode != 0:
        errors.append("exit code %d" % proc.returncode)
    for e in errors:
        print("FAIL:", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
