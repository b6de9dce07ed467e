"""Sound in the panel, heard in ALSA file sinks: effect buttons play their clips one at a time,
stop, volume, and the output list.

Usage: test_sound.py <program folder> <wprobe.exe>
"""
import os
import sys

from harness import MAIN_CLASS, Checks, Panel, Probe, wait_until, wine_env
from pulse import forget_device_numbers
from sound import HEARD, RATE, Sinks, make_tone_clip, peak, tone_level

EFFECT_ID_BASE = 2000
MUSIC = os.path.join("data", "music")
STOP = "停止播放"
TBM_GETPOS = 0x0400
VK_HOME, VK_END, VK_DOWN = 0x24, 0x23, 0x28
SETTLED = "[init]\nwriteFile=1\n"

# Tones the clips are made of, told apart in the sink.
LONG_HZ, SHORT_HZ, THIRD_HZ = 500, 1000, 1500


class SoundPanel(Panel):
    """A panel whose default output (and named ones) are file sinks, with tone clips of its own."""

    def __init__(self, dist, probe, sinks, settings=SETTLED, clips=None):
        super().__init__(dist, probe, settings=settings, env=sinks.env())
        self.sinks = sinks
        sinks.clear()
        for caption, (frequency, seconds) in (clips or {}).items():
            make_tone_clip(self.clip(caption), frequency, seconds)

    def clip(self, caption):
        return os.path.join(self.folder, MUSIC, caption + ".mp3")

    def click(self, number):
        self.probe.run("click-id", MAIN_CLASS, EFFECT_ID_BASE + number)

    def stop(self):
        self.probe.run("click-text", MAIN_CLASS, STOP)

    def level(self, frequency, start=0, sink="default"):
        return tone_level(self.sinks.left_channel(sink, start)[:RATE // 5], frequency)

    def frames(self, sink="default"):
        return self.sinks.size(sink) // 8

    def wait_sounding(self, frequency, start=0, sink="default", timeout=20):
        """Waits until the tone shows in what the sink got from frame `start` on; returns its frame."""
        found = []

        def heard():
            samples = self.sinks.left_channel(sink, start)
            step = RATE // 50
            for i in range(0, len(samples) - step + 1, step):
                if tone_level(samples[i:i + step], frequency) >= HEARD:
                    found.append(start + i)
                    return True
            return False
        return found[0] if wait_until(heard, timeout, 0.2) else None

    def no_dialog(self):
        return self.probe.ok("no-dialog", MAIN_CLASS)


def windows_with(samples, frequency, step=RATE // 50):
    return [i for i in range(0, len(samples) - step + 1, step) if tone_level(samples[i:i + step], frequency) >= HEARD]


def wait_quiet(panel, frequency, timeout=20):
    """Waits until the last new stretch of the sink holds no trace of the tone (or the sink stops growing)."""
    state = {"size": -1}

    def quiet():
        size = panel.frames()
        samples = panel.sinks.left_channel("default", max(0, size - RATE // 5))
        grown = size != state["size"]
        state["size"] = size
        return not windows_with(samples, frequency) or not grown
    return wait_until(quiet, timeout, 0.3)


def playback_cases(dist, probe, checks):
    sinks = Sinks()
    # Button 1 "群众笑声" is long, 2 "激烈掌声" short, 3 "多人笑声" a third tone.
    clips = {"群众笑声": (LONG_HZ, 30), "激烈掌声": (SHORT_HZ, 1.5), "多人笑声": (THIRD_HZ, 30)}
    panel = SoundPanel(dist, probe, sinks, clips=clips)
    try:
        panel.start()
        panel.click(1)
        first = panel.wait_sounding(LONG_HZ)
        checks.expect(first is not None, "a click on 群众笑声 sounds in the default sink")

        # Another button while it sounds: the first stops, the second starts, never both at once.
        mark = panel.frames()
        panel.click(2)
        second = panel.wait_sounding(SHORT_HZ, mark)
        checks.expect(second is not None, "the second button sounds")
        checks.expect(wait_quiet(panel, SHORT_HZ), "the short clip ends")
        after = panel.sinks.left_channel("default", second or 0)
        long_after = windows_with(after, LONG_HZ)
        checks.expect(len(long_after) <= 1, f"the first clip goes on after the second started ({len(long_after)} windows)")
        both = [i for i in windows_with(after, SHORT_HZ) if i in set(long_after)]
        checks.expect(len(both) <= 1, "the two clips are never mixed")

        # Two quick clicks restart: one copy at a time, so never above one copy's level.
        mark = panel.frames()
        panel.click(3)
        panel.click(3)
        checks.expect(panel.wait_sounding(THIRD_HZ, mark) is not None, "quick clicks: the clip sounds")
        wait_until(lambda: panel.frames() > mark + RATE, 10)
        checks.expect(peak(panel.sinks.left_channel("default", mark)) < 0.5 * 1.2,
                      "quick clicks: never two copies at once")

        # Stop silences it; stop again, and with nothing sounding, does nothing and shows nothing.
        panel.stop()
        checks.expect(wait_quiet(panel, THIRD_HZ), "stop silences the clip")
        mark = panel.frames()
        panel.stop()
        panel.stop()
        checks.expect(not windows_with(panel.sinks.left_channel("default", mark), THIRD_HZ), "stop twice: silence")
        checks.expect(panel.no_dialog(), "stop twice: no message")
        # Stop, then the same button: it plays again from its beginning.
        mark = panel.frames()
        panel.click(3)
        checks.expect(panel.wait_sounding(THIRD_HZ, mark) is not None, "stop then the same button plays again")
        panel.stop()
        checks.expect(wait_quiet(panel, THIRD_HZ), "stopped again")

        # A button whose file is missing or broken silences the clip that sounded and plays nothing.
        broken = {
            "missing": None,
            "empty": b"",
            "truncated": open(panel.clip("群众笑声"), "rb").read()[:300],
            "random bytes": bytes((i * 7919 + 13) % 256 for i in range(40000)),
            "MIDI file": b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x04\x00\xff\x2f\x00",
            "text renamed .mp3": "这不是音频文件\r\n".encode("gbk") * 50,
        }
        for case, content in broken.items():
            path = panel.clip("激烈掌声")
            if os.path.exists(path):
                os.remove(path)
            if content is not None:
                with open(path, "wb") as f:
                    f.write(content)
            mark = panel.frames()
            panel.click(1)
            checks.expect(panel.wait_sounding(LONG_HZ, mark) is not None, f"{case}: the first clip sounds")
            panel.click(2)
            checks.expect(wait_quiet(panel, LONG_HZ), f"{case}: the sounding clip stops")
            checks.expect(panel.no_dialog(), f"{case}: no message")
            checks.expect(probe.ok("alive", MAIN_CLASS), f"{case}: the panel runs on")

        # Esc while a clip sounds: the clip stops, the library is released, exit code 0.
        panel.click(1)
        checks.expect(panel.wait_sounding(LONG_HZ, panel.frames() - RATE // 10) is not None, "sounding before Esc")
        probe.run("esc", MAIN_CLASS)
        checks.equal(panel.wait_exit(), 0, "Esc while a clip sounds: exit code")
    finally:
        panel.close()


def caption_cases(dist, probe, checks):
    """Captions with a space, Latin letters and digits, and two buttons with one caption."""
    sinks = Sinks()
    # (button number, caption)
    cases = [(67, "Cs 音效"), (69, "AK47开枪"), (75, "Windows"), (87, "今日说法"), (44, "搞笑1"), (54, "搞笑1")]
    panel = SoundPanel(dist, probe, sinks, clips={caption: (700 + 100 * i, 3) for i, (_, caption) in
                                                  enumerate(cases) if i < 5})
    try:
        panel.start()
        # Every effect button of the program folder has its clip.
        music = os.path.join(dist, MUSIC)
        lacking = [c.text for c in panel.controls() if EFFECT_ID_BASE < c.id <= EFFECT_ID_BASE + 234 and
                   not os.path.isfile(os.path.join(music, c.text + ".mp3"))]
        checks.equal(lacking, [], "effect buttons without a clip in the program folder")
        for i, (number, caption) in enumerate(cases):
            frequency = 700 + 100 * min(i, 4)
            mark = panel.frames()
            panel.click(number)
            checks.expect(panel.wait_sounding(frequency, mark) is not None,
                          f"button {number} plays {caption}.mp3")
    finally:
        panel.close()


def volume_cases(dist, probe, checks):
    """Slider at 0: the clip starts silent; moving the slider raises it at once; every move is written."""
    sinks = Sinks()
    panel = SoundPanel(dist, probe, sinks, settings=SETTLED + "[music]\nvolume=0\n",
                       clips={"群众笑声": (LONG_HZ, 30)})
    try:
        panel.start()
        # A move while nothing sounds is written too.
        probe.run("key", MAIN_CLASS, "msctls_trackbar32", VK_END)
        checks.expect(wait_until(lambda: "volume=100" in (panel.read_settings() or "")), "a move with nothing sounding is written")
        probe.run("key", MAIN_CLASS, "msctls_trackbar32", VK_HOME)
        checks.expect(wait_until(lambda: "volume=0\r\n" in (panel.read_settings() or "")), "the move back to 0 is written")
        panel.click(1)
        checks.expect(wait_until(lambda: panel.frames() > RATE // 2), "the clip reaches the sink")
        checks.expect(not windows_with(panel.sinks.left_channel(), LONG_HZ), "slider at 0: the clip starts silent")
        mark = panel.frames()
        probe.run("key", MAIN_CLASS, "msctls_trackbar32", VK_END)
        checks.expect(panel.wait_sounding(LONG_HZ, mark) is not None, "raising the slider raises the sounding clip")
        pos = int(probe.run("child-message", MAIN_CLASS, "msctls_trackbar32", TBM_GETPOS, 0, 0))
        checks.equal(pos, 100, "slider position after End")
        checks.expect("volume=100" in panel.read_settings(), "the raise is written")
    finally:
        panel.close()


def combo(probe):
    """[(data, text, selected)] of the output list."""
    rows = []
    # The window can be found a moment before its output list answers; wait for the list.
    wait_until(lambda: probe.ok("combo-texts", MAIN_CLASS), 10)
    for line in probe.run("combo-texts", MAIN_CLASS).splitlines():
        data, text = line.split("\t", 1)
        rows.append((int(data.lstrip("*")), text, data.startswith("*")))
    return rows


def selected(probe):
    return next((i for i, (_, _, s) in enumerate(combo(probe)) if s), None)


def pick(probe, entry):
    """Picks an entry as the user does with the keyboard: the one before it, then Down."""
    probe.run("child-message", MAIN_CLASS, "ComboBox", 0x014E, entry - 1, 0)  # CB_SETCURSEL, no notification
    probe.run("key", MAIN_CLASS, "ComboBox", VK_DOWN)


def device_cases(dist, probe, checks):
    names = ["speakers", "vcable"]
    sinks = Sinks(named=names)
    sinks.register_named(wine_env())
    forget_device_numbers(dict(wine_env(), **sinks.env()))
    # (case, stored passage, expected selected entry), with the default and three devices listed
    # (five entries: the library's device 1 follows the system's default, 2 to 4 are the sinks). Which
    # entry a number selects, out of range and negative numbers included, is the unit test's
    # (OutputRules); here the number read from the settings file at start selects it.
    stored_cases = [("missing", None, 1), ("3", "3", 3), ("full-width 2", "２", 2), ("thousands of digits", "9" * 5000, 1)]
    for case, stored, expected in stored_cases:
        settings = SETTLED + (f"[music]\npassage={stored}\n" if stored is not None else "")
        panel = SoundPanel(dist, probe, sinks, settings=settings)
        try:
            panel.start()
            rows = combo(probe)
            if case == "missing":
                checks.equal(len(rows), 5, "the default and three devices: five entries")
                checks.equal([t for _, t, _ in rows[:2]], ["不输出音效", "Default"], "entries 0 and 1")
                checks.equal([("default" in t, "speakers" in t, "vcable" in t) for _, t, _ in rows[2:]],
                             [(True, False, False), (False, True, False), (False, False, True)],
                             "then the sinks by name")
                checks.equal([d for d, _, _ in rows], [0, 1, 2, 3, 4], "entry data are their positions")
            checks.equal(selected(probe), expected, f"stored passage {case}: selected entry")
            checks.expect(panel.no_dialog(), f"stored passage {case}: no message at start")
        finally:
            panel.close()

    # Picking a device: the success box, the number stored, the next click heard in that sink only.
    panel = SoundPanel(dist, probe, sinks, clips={"群众笑声": (LONG_HZ, 30)})
    try:
        panel.start()
        rows = combo(probe)
        by_name = {text: i for i, (_, text, _) in enumerate(rows)}
        target = next((i for text, i in by_name.items() if "vcable" in text), None)
        checks.expect(target is not None, f"a vcable entry in {rows}")
        if target is not None:
            pick(probe, target)
            text = probe.run("dialog", "信息：")
            checks.equal(text.strip(), "设备" + rows[target][1] + "初始化成功！", "success box text")
            checks.expect(wait_until(lambda: f"passage={target}" in (panel.read_settings() or "")), "the choice is stored")
            # The sinks stay open while their device is, so what came before is skipped, not deleted.
            marks = {n: panel.frames(n) for n in ["default"] + names}
            panel.click(1)
            heard = panel.wait_sounding(LONG_HZ, marks["vcable"], sink="vcable")
            checks.expect(heard is not None, "the next click sounds in the chosen sink")
            checks.expect(not windows_with(panel.sinks.left_channel("default", marks["default"]), LONG_HZ) and
                          not windows_with(panel.sinks.left_channel("speakers", marks["speakers"]), LONG_HZ),
                          "and in no other")
        # "不输出音效": stored 0, silent; the next start selects entry 1.
        pick(probe, 1)
        probe.run("dialog", "信息：")
        probe.run("child-message", MAIN_CLASS, "ComboBox", 0x014E, 1, 0)
        probe.run("key", MAIN_CLASS, "ComboBox", 0x26)  # Up: entry 0
        text = probe.run("dialog", "信息：")
        checks.equal(text.strip(), "设备不输出音效初始化成功！", "no-output success box")
        checks.expect(wait_until(lambda: "passage=0" in (panel.read_settings() or "")), "0 is stored")
        marks = [panel.frames(n) for n in ["default"] + names]
        panel.click(1)
        # Nothing to wait for: the clip plays on the no-sound device. The close below comes after
        # the click in the panel's queue, so whatever the click sent a sink is there by then.
        probe.ok("close", MAIN_CLASS)
        checks.equal(panel.wait_exit(), 0, "exit code")
        checks.expect(all(not windows_with(panel.sinks.left_channel(n, m), LONG_HZ)
                          for n, m in zip(["default"] + names, marks)), "no output: nothing reaches a sink")
        panel.start()
        checks.equal(selected(probe), 1, "after storing 0 the next start selects entry 1")
    finally:
        panel.close()


def many_devices_case(dist, probe, checks):
    names = ["out%d" % i for i in range(1, 7)]
    sinks = Sinks(named=names)
    sinks.register_named(wine_env())
    forget_device_numbers(dict(wine_env(), **sinks.env()))
    panel = SoundPanel(dist, probe, sinks)
    try:
        panel.start()
        rows = combo(probe)
        checks.equal(len(rows), 6, f"more than five devices: entries 0 to 5 only ({[t for _, t, _ in rows]})")
    finally:
        panel.close()
        Sinks(named=["speakers", "vcable"]).register_named(wine_env())


def no_device_cases(dist, probe, checks):
    """No device at all: the fixed list; its real entries fail to open, "不输出音效" works."""
    env = {"HOME": os.path.join(os.path.dirname(os.path.abspath(dist)), "no-sound-home")}
    os.makedirs(env["HOME"], exist_ok=True)
    panel = Panel(dist, probe, settings=SETTLED, env=dict(env, ALSA_CONFIG_PATH=Sinks().alsa_conf))
    try:
        panel.start()
        checks.equal([(d, t) for d, t, _ in combo(probe)],
                     [(0, "不输出音效"), (1, "系统音源"), (2, "4/5"), (3, "6/7"), (4, "8/9")], "fixed list")
        checks.equal(selected(probe), 1, "fixed list: entry 1 selected")
        checks.expect(probe.ok("no-dialog", MAIN_CLASS), "fixed list: no message at start")
        pick(probe, 2)  # "4/5": no such device here
        text = probe.run("dialog", "失败")
        checks.equal(text.strip(), "设备初始化失败！", "failure box text")
        checks.equal(selected(probe), 2, "the list keeps the entry that failed")
        checks.expect("passage" not in (panel.read_settings() or ""), "a failed choice is not stored")
        probe.run("child-message", MAIN_CLASS, "ComboBox", 0x014E, 1, 0)
        probe.run("key", MAIN_CLASS, "ComboBox", 0x26)  # Up: "不输出音效"
        checks.equal(probe.run("dialog", "信息：").strip(), "设备不输出音效初始化成功！", "no-output opens")
        checks.expect(wait_until(lambda: "passage=0" in (panel.read_settings() or "")), "0 stored")
    finally:
        panel.close()
    # A stored 2 selects "4/5" again in the fixed list.
    panel = Panel(dist, probe, settings=SETTLED + "[music]\npassage=2\n", env=dict(env))
    try:
        panel.start()
        checks.equal(selected(probe), 2, "stored 2 selects 4/5")
    finally:
        panel.close()


def missing_music_folder_case(dist, probe, checks):
    sinks = Sinks()
    panel = SoundPanel(dist, probe, sinks)
    try:
        import shutil
        shutil.rmtree(os.path.join(panel.folder, MUSIC))
        panel.start()
        panel.click(1)
        panel.click(2)
        checks.expect(wait_until(lambda: probe.ok("alive", MAIN_CLASS), 5), "no music folder: the panel runs on")
        checks.expect(panel.no_dialog(), "no music folder: no message")
        checks.expect(not windows_with(sinks.left_channel(), 440) and peak(sinks.left_channel()) < 0.01,
                      "no music folder: silence")
    finally:
        panel.close()


def main():
    dist, probe_path = sys.argv[1], sys.argv[2]
    probe = Probe(probe_path)
    checks = Checks()
    only = sys.argv[3:]
    for case in (playback_cases, caption_cases, volume_cases, device_cases, many_devices_case, no_device_cases,
                 missing_music_folder_case):
        if not only or case.__name__ in only:
            print("--", case.__name__, flush=True)
            case(dist, probe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
