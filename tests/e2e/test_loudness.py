"""Even loudness, heard in an ALSA file sink: three clips made at about -30, -20 and -8 LUFS play
at their own levels while the switch is off and within 1 LU of each other once it is turned on
from the volume slider's menu; no sample reaches full scale; the switch survives a restart; a clip
changed on disk is measured again (and plays at its plain level until it is). What the sink got is
measured with ffmpeg's ebur128 filter, not with our own meter.

Usage: test_loudness.py <program folder> <wprobe.exe>
"""
import array
import os
import re
import subprocess
import sys
import tempfile

from harness import MAIN_CLASS, Checks, Panel, Probe, move_pointer, wait_until, xdotool
from sound import FRAME_BYTES, HEARD, RATE, Sinks, make_tone_clip, tone_level

EFFECT_ID_BASE = 2000
MUSIC = os.path.join("data", "music")
SETTLED = "[init]\nwriteFile=1\n"
MENU_CLASS = "#32768"
CACHE = "loudness.cache"
SECONDS = 3
# Buttons 1 to 3 and the clips put behind them: tone, level of the sine in dBFS.
CLIPS = [(1, "群众笑声", 500, -30), (2, "激烈掌声", 1000, -20), (3, "多人笑声", 1500, -8)]
CHANGED_DB = -12  # 激烈掌声 written again, louder and longer
TOLERANCE_LU = 1.0
TARGET_LUFS = -16.0


def ebur128(path, raw=False):
    """(integrated LUFS, true peak dBFS) of a file as ffmpeg's ebur128 filter reads it."""
    source = ["-f", "f32le", "-ar", str(RATE), "-ac", "2"] if raw else []
    err = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", *source, "-i", path, "-af", "ebur128=peak=true",
                          "-f", "null", "-"], capture_output=True, text=True, check=True).stderr
    summary = err[err.rfind("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"True peak:\s+Peak:\s+(-?[\d.inf]+) dBFS", summary, re.S).group(1))
    return integrated, peak


class LoudPanel(Panel):
    def __init__(self, dist, probe, sinks):
        super().__init__(dist, probe, settings=SETTLED, env=sinks.env())
        self.sinks = sinks
        # Only the test's clips: the other effect buttons' files are gone, so measuring is quick.
        music = os.path.join(self.folder, MUSIC)
        for name in os.listdir(music):
            os.remove(os.path.join(music, name))
        for _, caption, frequency, db in CLIPS:
            make_tone_clip(self.clip(caption), frequency, SECONDS, volume=10 ** (db / 20))

    def clip(self, caption):
        return os.path.join(self.folder, MUSIC, caption + ".mp3")

    def frames(self):
        return self.sinks.size() // FRAME_BYTES

    def stop_process(self):
        """Ends the panel as the user does, keeping its folder for the next start."""
        self.probe.ok("close", MAIN_CLASS)
        self.wait_exit()

    def cache_lines(self):
        path = os.path.join(self.folder, CACHE)
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return f.read().decode("gbk").splitlines()

    def measured(self, caption):
        """The cache line's size field for a clip, or None while it is not there."""
        for line in self.cache_lines():
            fields = line.split("\t")
            if len(fields) == 5 and fields[4].endswith("\\" + caption + ".mp3"):
                return int(fields[0])
        return None

    def sink_bytes(self):
        path = self.sinks.path()
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            data = f.read()
        return data[:len(data) - len(data) % FRAME_BYTES]

    def play(self, number, frequency, seconds=SECONDS):
        """Clicks an effect button and returns (LUFS, true peak, largest sample) of what the sink got
        for that clip, once it has played out. Wine's sink file starts again whenever the output is
        opened anew (after a clip, once nothing sounds), so what it held is kept as it grows."""
        mark = self.frames()
        self.probe.run("click-id", MAIN_CLASS, EFFECT_ID_BASE + number)
        state = {"base": mark, "start": None, "best": b""}
        step = RATE // 50

        def left(data, first):
            samples = array.array("f")
            samples.frombytes(data[first * FRAME_BYTES:])
            return samples[0::2]

        def played_out():
            data = self.sink_bytes()
            frames = len(data) // FRAME_BYTES
            if state["start"] is None:
                if frames < state["base"]:
                    state["base"] = 0  # the file began again
                samples = left(data, state["base"])
                for i in range(0, len(samples) - step + 1, step):
                    if tone_level(samples[i:i + step], frequency) >= HEARD / 50:
                        state["start"] = state["base"] + i
                        state["best"] = data
                        break
                return False
            if len(data) < len(state["best"]):
                return True  # the output closed after the clip
            state["best"] = data
            tail = left(data, max(state["start"], frames - RATE // 5))
            return frames > state["start"] + int(seconds * RATE) + RATE // 2 and \
                tone_level(tail, frequency) < HEARD / 100
        wait_until(played_out, 30, 0.1)
        if state["start"] is None:
            return None
        first = max(0, state["start"] - RATE // 10)
        data = state["best"][first * FRAME_BYTES:]
        with tempfile.NamedTemporaryFile(suffix=".raw") as segment:
            segment.write(data)
            segment.flush()
            integrated, true_peak = ebur128(segment.name, raw=True)
        samples = array.array("f")
        samples.frombytes(data)
        return integrated, true_peak, max((abs(x) for x in samples), default=0.0)

    def toggle_from_menu(self):
        """A right-click on the volume slider, then a click on the menu's one item."""
        (left, top, _, _), *_ = self.window()
        slider = next(c for c in self.controls() if c.cls.lower() == "msctls_trackbar32")
        x, y, w, h = slider.rect
        move_pointer(left + x + w // 2, top + y + h // 2)
        xdotool("click", 3)
        if not self.probe.ok("wait", MENU_CLASS, 10000):
            return False
        mx, my, mw, mh = (int(v) for v in self.probe.run("window", MENU_CLASS).split("\n")[0].split())
        move_pointer(mx + mw // 2, my + mh // 2)
        xdotool("click", 1)
        return self.probe.ok("gone", MENU_CLASS, 10000)

    def stored_switch(self):
        found = re.search(r"^loudness=(.*)$", self.read_settings() or "", re.M)
        return found.group(1).strip() if found else None


def near(value, expected):
    return value is not None and abs(value - expected) <= TOLERANCE_LU


def check_levels(panel, checks, expected, state, seconds=SECONDS):
    """Plays each clip; its heard loudness must be the expected one (a level per button)."""
    heard = {}
    for number, caption, frequency, _ in CLIPS:
        if number not in expected:
            continue
        result = panel.play(number, frequency, seconds)
        checks.expect(result is not None, f"{state}: {caption} is heard")
        if result is None:
            continue
        integrated, true_peak, largest = result
        print(f"  {state}: {caption} heard at {integrated:.1f} LUFS, true peak {true_peak:.1f} dBFS "
              f"(expected {expected[number]:.1f})", flush=True)
        checks.expect(near(integrated, expected[number]),
                      f"{state}: {caption} heard at {integrated:.1f} LUFS, expected {expected[number]:.1f}")
        checks.expect(largest < 1.0, f"{state}: {caption} reaches full scale ({largest:.3f})")
        heard[number] = integrated
    return heard


def loudness_case(dist, probe, checks):
    sinks = Sinks()
    panel = LoudPanel(dist, probe, sinks)
    try:
        own = {number: ebur128(panel.clip(caption))[0] for number, caption, _, _ in CLIPS}
        print("  the clips' own loudness:", {n: round(v, 1) for n, v in own.items()}, flush=True)
        sinks.clear()
        panel.start()
        # Off until turned on: each clip at its own level, and nothing is measured.
        check_levels(panel, checks, own, "off")
        checks.equal(panel.cache_lines(), [], "off: no cache file")

        checks.expect(panel.toggle_from_menu(), "the slider's menu opens and closes")
        checks.equal(panel.stored_switch(), "1", "turned on: stored")
        checks.expect(wait_until(lambda: all(panel.measured(c) for _, c, _, _ in CLIPS), 60, 0.3),
                      "the three clips are measured and kept in the cache")
        heard = check_levels(panel, checks, {n: TARGET_LUFS for n in own}, "on")
        if len(heard) == 3:
            checks.expect(max(heard.values()) - min(heard.values()) <= TOLERANCE_LU,
                          f"on: the three clips within 1 LU of each other: {heard}")

        # 激烈掌声 changed on disk: until it is measured again it plays at its plain level, then levelled.
        changed = panel.clip("激烈掌声")
        make_tone_clip(changed, 1000, SECONDS + 1, volume=10 ** (CHANGED_DB / 20))
        changed_own = ebur128(changed)[0]
        check_levels(panel, checks, {2: changed_own}, "changed, not measured yet", SECONDS + 1)
        size = os.path.getsize(changed)
        checks.expect(wait_until(lambda: panel.measured("激烈掌声") == size, 30, 0.3),
                      "the changed clip is measured again")
        check_levels(panel, checks, {2: TARGET_LUFS}, "changed, measured again", SECONDS + 1)

        # A restart: the switch is read at start, the cache file serves the clips from the first click.
        panel.stop_process()
        sinks.clear()
        panel.start()
        heard = check_levels(panel, checks, {n: TARGET_LUFS for n in own}, "after a restart")
        if len(heard) == 3:
            checks.expect(max(heard.values()) - min(heard.values()) <= TOLERANCE_LU,
                          f"after a restart: the three clips within 1 LU of each other: {heard}")
        # The menu knew it was on: its item now turns it off, and the clips are their own again.
        checks.expect(panel.toggle_from_menu(), "the slider's menu opens and closes after a restart")
        checks.equal(panel.stored_switch(), "0", "turned off after a restart: stored")
        check_levels(panel, checks, {1: own[1], 3: own[3]}, "turned off")
    finally:
        panel.close()


def main():
    dist, probe_path = sys.argv[1], sys.argv[2]
    probe = Probe(probe_path)
    checks = Checks()
    loudness_case(dist, probe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
