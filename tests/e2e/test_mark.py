"""The playing mark, seen on the screen: the button whose clip sounds has an accent bar along its
bottom edge that grows as the clip plays; the bar goes when the clip ends, is stopped, is cut off
(it moves to the new button) or the output changes; an effect button played by its hotkey and a
custom slot show it too; and no control's text changes on the way.

Usage: test_mark.py <program folder> <wprobe.exe> [--picture out.png]

With --picture it also saves a screenshot of the panel with a sounding button's bar half filled.

The clips sound in ALSA file sinks (sound.py), which Wine drains faster than real time: the clips
are long enough that a sounding clip is on the screen for seconds.
"""
import os
import subprocess
import sys

from harness import MAIN_CLASS, Checks, Probe, wait_until, wine_env, xdotool
from sound import Sinks, make_tone_clip
from test_sound import SETTLED, SoundPanel, combo, pick, wait_quiet

EFFECT_ID_BASE, SLOT_ID_BASE = 2000, 3000
STOP_TEXT = "停止播放"
ACCENT = (0x22, 0xCA, 0xDD)  # the skin's accent colour, as red, green, blue
TOLERANCE = 6  # per channel: the screen holds the colour as drawn
WM_HOTKEY = 0x0312
FIRST_HOTKEY_ID = 33001
LONG_HZ, SHORT_HZ, OTHER_HZ = 500, 1000, 1500
# (button number, caption, tone, seconds)
CLIPS = [(1, "群众笑声", LONG_HZ, 60), (2, "激烈掌声", SHORT_HZ, 8), (3, "多人笑声", OTHER_HZ, 60),
         (5, "客串背景", LONG_HZ, 60)]
SLOT = 7
PAGE_STRIP_ITEM_6 = (16 + 73 * 5 + 35, 109)  # where the sixth page tab lies in the window


class MarkPanel(SoundPanel):
    def bar(self, control_id):
        """The filled length of the control's bar: accent pixels in its second row from the bottom
        (the middle row of the bar), or 0 when it shows none."""
        lines = self.probe.run("bottom-rows", MAIN_CLASS, control_id, 2).split("\n")
        row = lines[1].split()
        return sum(1 for pixel in row if is_accent(int(pixel, 16)))

    def bars(self, *control_ids):
        return {c: self.bar(c) for c in control_ids}

    def texts(self):
        return [(c.id, c.cls, c.text) for c in self.controls()]


def is_accent(pixel):
    rgb = ((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)
    return all(abs(a - b) <= TOLERANCE for a, b in zip(rgb, ACCENT))


def windows_path(unix_path):
    out = subprocess.run(["winepath", "-w", unix_path], env=wine_env(), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True)
    return out.stdout.decode("utf-8").strip()


def effect(number):
    return EFFECT_ID_BASE + number


def wait_bar(panel, control_id, present, timeout=20):
    """Waits until the control shows its bar (or shows none); the bar's filled length, or None."""
    seen = {}

    def shown():
        seen["fill"] = panel.bar(control_id)
        return (seen["fill"] > 0) == present
    return seen["fill"] if wait_until(shown, timeout, 0.05) else None


def wait_growth(panel, control_id, since, timeout=20):
    seen = {}

    def grown():
        seen["fill"] = panel.bar(control_id)
        return seen["fill"] > since
    return seen["fill"] if wait_until(grown, timeout, 0.05) else None


def mark_cases(dist, probe, checks, picture=None):
    sinks = Sinks()
    clips = {caption: (hz, seconds) for _, caption, hz, seconds in CLIPS}
    # Button 5's hotkey is the first one issued; slot 7 holds a clip of its own.
    settings = SETTLED + "[hotkey]\nbtn5=65,3\n"
    panel = MarkPanel(dist, probe, sinks, settings=settings, clips=clips)
    slot_clip = os.path.join(panel.folder, "slot7.mp3")
    make_tone_clip(slot_clip, LONG_HZ, 60)
    panel.write_settings(settings + "[music]\nname7=槽七\nfile7=" + windows_path(slot_clip) + "\n")
    try:
        panel.start()
        wait_until(lambda: probe.ok("combo-texts", MAIN_CLASS), 10)
        texts = panel.texts()
        shown = [effect(n) for n, _, _, _ in CLIPS]

        def same_texts(when):
            checks.equal(panel.texts(), texts, f"window texts {when}")

        checks.equal(panel.bars(*shown), {c: 0 for c in shown}, "at rest: no bar")

        # A click: the bar shows while the clip sounds and grows.
        panel.click(1)
        checks.expect(panel.wait_sounding(LONG_HZ) is not None, "button 1 sounds")
        first = wait_bar(panel, effect(1), True)
        checks.expect(first is not None, "sounding: button 1 shows its bar")
        later = wait_growth(panel, effect(1), first or 0)
        checks.expect(later is not None, f"sounding: the bar grows (from {first})")
        print(f"button 1's bar: {first} pixels, then {later}", flush=True)
        others = panel.bars(effect(2), effect(3))
        checks.equal(others, {effect(2): 0, effect(3): 0}, "sounding: no other button shows a bar")
        same_texts("while a clip sounds")

        if picture:
            take_picture(panel, probe, picture, checks)

        # Cut off by another button's clip: the bar moves.
        panel.click(3)
        checks.expect(wait_bar(panel, effect(3), True) is not None, "cut-off: the new button shows its bar")
        checks.expect(wait_bar(panel, effect(1), False) is not None, "cut-off: the first button's bar is gone")
        same_texts("after a cut-off")

        # Stopped: the bar goes, and stays gone.
        panel.stop()
        checks.expect(wait_bar(panel, effect(3), False) is not None, "stop: the bar is gone")
        checks.expect(wait_quiet(panel, OTHER_HZ), "stop: the clip is quiet")
        checks.equal(panel.bar(effect(3)), 0, "stop: still no bar once the clip is quiet")
        same_texts("after stop")

        # A clip that ends by itself takes its bar with it.
        mark = panel.frames()
        panel.click(2)
        checks.expect(wait_bar(panel, effect(2), True) is not None, "short clip: its bar shows")
        checks.expect(panel.wait_sounding(SHORT_HZ, mark) is not None, "short clip: it sounds")
        checks.expect(wait_bar(panel, effect(2), False, timeout=40) is not None, "short clip: the bar goes at its end")
        checks.expect(wait_quiet(panel, SHORT_HZ), "short clip: quiet at its end")
        same_texts("after a clip ended")

        # The hotkey of button 5 plays it: the bar is on button 5.
        probe.run("message", MAIN_CLASS, WM_HOTKEY, FIRST_HOTKEY_ID, 0)
        checks.expect(wait_bar(panel, effect(5), True) is not None, "hotkey: button 5 shows its bar")
        checks.equal(panel.bars(effect(1), effect(2), effect(3)), {effect(n): 0 for n in (1, 2, 3)},
                     "hotkey: no other button shows a bar")

        # The output list: choosing an output releases the clip, and the bar goes.
        rows = combo(probe)
        entry = next((i for i, (_, _, chosen) in enumerate(rows) if chosen), 1)
        pick(probe, entry)
        probe.run("dialog", "信息：")
        checks.expect(wait_bar(panel, effect(5), False) is not None, "output change: the bar is gone")
        same_texts("after an output change")

        # A custom slot, on the sixth page: its bar, and the bar leaves it when an effect's clip cuts it off.
        panel.click_screen(*PAGE_STRIP_ITEM_6)
        checks.expect(wait_until(lambda: next((c.visible for c in panel.controls() if c.id == SLOT_ID_BASE + SLOT),
                                              False), 10), "the sixth page shows")
        slot_texts = panel.texts()
        probe.run("click-id", MAIN_CLASS, SLOT_ID_BASE + SLOT)
        checks.expect(wait_bar(panel, SLOT_ID_BASE + SLOT, True) is not None, "custom slot: its bar shows")
        later = wait_growth(panel, SLOT_ID_BASE + SLOT, panel.bar(SLOT_ID_BASE + SLOT))
        checks.expect(later is not None, "custom slot: the bar grows")
        panel.click(1)  # a hidden page's button, as its hotkey would
        checks.expect(wait_bar(panel, SLOT_ID_BASE + SLOT, False) is not None, "custom slot cut off: its bar is gone")
        checks.equal(panel.texts(), slot_texts, "window texts on the sixth page")
    finally:
        panel.close()


def take_picture(panel, probe, out, checks):
    """A screenshot of the panel once button 1's bar is half filled."""
    first = panel.bar(effect(1))
    width = int(probe.run("bottom-rows", MAIN_CLASS, effect(1), 1).split()[0])
    half = (width - 8) // 2  # the bar leaves 4 pixels free at each end
    reached = wait_until(lambda: panel.bar(effect(1)) >= half, 60, 0.02)
    checks.expect(reached, f"the bar reaches half ({first} of {width - 8} at first)")
    xdotool("mousemove", 0, 0)  # no button under the pointer
    (left, top, w, h), *_ = panel.window()
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{left}+{top}", "+repage", out], check=True)
    print("picture:", out, flush=True)


def main():
    args = sys.argv[1:]
    picture = None
    if "--picture" in args:
        at = args.index("--picture")
        picture = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    dist, probe_path = args[0], args[1]
    probe = Probe(probe_path)
    checks = Checks()
    print("-- mark_cases", flush=True)
    mark_cases(dist, probe, checks, picture)
    checks.finish()


if __name__ == "__main__":
    main()
