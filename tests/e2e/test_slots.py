"""Custom slots and support links driven for real under Xvfb and Wine: the open-file dialog and the
input box answered by slots_probe.exe, files dropped on the panel as the Explorer drops them, what a slot plays heard in an ALSA file sink, and what the
shell starts for each link seen through handlers registered in the Wine prefix for the run.

Usage: test_slots.py <program folder> <slots_probe.exe> [fresh|assignment|drop|bad_input|links ...]

Which file each of the thirty slots plays, and at which volume, is asked of a recording stand-in
library in the panel's unit test (panel_wiring_test); here one or two slots are heard for real.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import MAIN_CLASS, Checks, Panel, Probe, move_pointer, slot_number, wait_until, wine_env, xdotool
from sound import HEARD, RATE, Sinks, make_tone_clip, sounds_on, tone_level

EFFECT_ID_BASE = 2000
MUSIC = os.path.join("data", "music")
VOLUME = 40                      # the slider's position in every run here
SETTLED = f"[init]\nwriteFile=1\n[music]\nvolume={VOLUME}\n"
EFFECT_HZ, SLOT_HZ, OTHER_HZ = 500, 1000, 1500
CLIP_LEVEL = 0.5                 # the tone clips are made at this amplitude
WINDOW = RATE // 50              # 20 ms of the sink
DIALOG_MS = 20000
DEFAULT_NAME = "自定义"
FILE_TYPES = "支持的音效文件(*.mp3;*.wav;*.mid)|所有文件(*.*)"
INPUT_PROMPT = "请输入自定义音效名称"
TBM_GETPOS = 0x0400
CB_GETCURSEL = 0x0147
TCM_GETCURSEL = 0x130B
# Places in window coordinates: the strip's sixth item, slot 8 (row 3, column 0 of the custom
# page, which lies on the tab control at 16, 96), and the middle of the contact picture.
STRIP_ITEM_1 = (16 + 35, 109)
STRIP_ITEM_2 = (16 + 73 + 35, 109)
STRIP_ITEM_6 = (16 + 5 * 73 + 35, 109)
SLOT_8 = (16 + 8 + 38, 96 + 40 + 3 * 48 + 20)
PICTURE = (384 + 37, 560 + 11)


def parse_view(text):
    """The probe's "key=value" lines as a dict."""
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


def windows_path(unix_path):
    """The path as Wine's programs see it: a Wine prefix's drive Z: is the root of the host."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class SlotPanel(Panel):
    """A panel whose default output is a file sink, with a long effect clip on button 1 and a folder
    of custom clips outside data\\music."""

    def __init__(self, dist, probe, sprobe, sinks, settings=SETTLED):
        super().__init__(dist, probe, settings=settings, env=sinks.env())
        self.sprobe = sprobe
        self.sinks = sinks
        sinks.clear()
        self.clips = os.path.join(self.folder, "我的音效")
        os.makedirs(self.clips)
        # Long: the sink drains faster than real time, and the clip must outlast each case.
        make_tone_clip(os.path.join(self.folder, MUSIC, "群众笑声.mp3"), EFFECT_HZ, 120)

    def clip(self, name, frequency=SLOT_HZ, seconds=20):
        """Makes a custom tone clip; returns its Windows path as the open-file dialog gives it."""
        path = os.path.join(self.clips, name)
        make_tone_clip(path, frequency, seconds)
        return windows_path(path)

    def close(self):
        super().close()
        shutil.rmtree(self.sinks.root, ignore_errors=True)

    def restart(self):
        self.probe.ok("close", MAIN_CLASS)
        self.wait_exit()
        self.sinks.clear()
        self.start()

    def captions(self):
        return {slot_number(c): c.text for c in self.controls() if slot_number(c)}

    def wait_caption(self, slot, text, timeout=10):
        return wait_until(lambda: self.captions().get(slot) == text, timeout, 0.2)

    def music_lines(self):
        """The [music] section's lines, in file order."""
        lines, inside = [], False
        for line in (self.read_settings() or "").splitlines():
            if line.startswith("["):
                inside = line.strip().lower() == "[music]"
            elif inside and line:
                lines.append(line)
        return lines

    def assign(self, slot, path=None, name=None, cancel_file=False, cancel_name=False):
        """Right-presses a slot and answers both dialogs; returns what each showed (None if not reached)."""
        self.sprobe.run("right-press", slot)
        file_answer = ["cancel"] if cancel_file else ["ok"] + ([path] if path else [])
        file_view = parse_view(self.sprobe.run("file-dialog", DIALOG_MS, *file_answer))
        if cancel_file:
            return file_view, None
        if cancel_name:
            name_answer = ["cancel"]
        elif name == "":
            name_answer = ["ok-empty"]
        else:
            name_answer = ["ok"] + ([name] if name is not None else [])
        return file_view, parse_view(self.sprobe.run("input", DIALOG_MS, *name_answer))

    def dialogs_gone(self, timeout=10):
        return wait_until(lambda: self.sprobe.run("windows", MAIN_CLASS).strip() == "", timeout)

    def no_message(self):
        """No window of the panel's besides the main one is up (what shows is printed). The probe's
        clicks and drops answer once the panel has handled them, or once it shows what they opened,
        so a box they caused is up by the time this looks."""
        shown = self.sprobe.run("windows", MAIN_CLASS).strip()
        if shown:
            print(f"the panel shows: {shown!r}")
        return shown == ""

    def click_slot(self, slot):
        return self.sprobe.run("click-slot", slot).strip()

    def click_effect(self, number):
        self.sprobe.run("click-id", MAIN_CLASS, EFFECT_ID_BASE + number)

    def settle_input(self):
        """Waits until the panel has taken the real mouse input given so far: a real click on the
        strip's second item after it, which shows page 2 only once what came before was taken
        (input is taken in order, and a modal box would take the click instead)."""
        self.click_screen(*STRIP_ITEM_2)
        return wait_until(lambda: self.probe.run("child-message", MAIN_CLASS, "SysTabControl32", TCM_GETCURSEL, 0,
                                                 0).strip() == "1", 10)

    # Hearing the sink.
    def frames(self):
        return self.sinks.size() // 8

    def windows_with(self, frequency, start, end=None):
        samples = self.sinks.left_channel("default", start)
        if end is not None:
            samples = samples[:end - start]
        return [start + i for i in range(0, len(samples) - WINDOW + 1, WINDOW)
                if tone_level(samples[i:i + WINDOW], frequency) >= HEARD]

    def wait_sounding(self, frequency, start, timeout=20):
        """The first frame from start on where the tone sounds, or None."""
        found = []

        def heard():
            hits = self.windows_with(frequency, start)
            found[:] = hits[:1]
            return bool(hits)
        return found[0] if wait_until(heard, timeout, 0.2) else None

    def goes_on(self, frequency, start, seconds=3.0, timeout=20):
        """Whether the tone sounds on through the next `seconds` of the sink from start."""
        span = int(RATE * seconds)
        if not wait_until(lambda: self.frames() >= start + span, timeout):
            return False
        return self.sounded_throughout(frequency, start, start + span)

    def wait_quiet(self, frequency, start, timeout=20):
        """Waits until the newest stretch of the sink after start holds the tone no more, or the sink
        stops growing (an output with nothing to play may write nothing)."""
        last = {"end": -1}

        def quiet():
            end = self.frames()
            grown = end != last["end"]
            last["end"] = end
            tail = max(start, end - RATE // 5)
            return end > start and (not self.windows_with(frequency, tail, end) or not grown)
        return wait_until(quiet, timeout, 0.3)

    def sounded_throughout(self, frequency, start, end):
        """The tone sounded on from start to end, never stopped (see sounds_on)."""
        return sounds_on(self.sinks.left_channel("default", start)[:end - start], frequency)

    def level(self, frequency, onset):
        """The tone's amplitude a little after its onset, over 200 ms."""
        begin = onset + RATE // 10
        wait_until(lambda: self.frames() >= begin + RATE // 5, 20, 0.2)
        return tone_level(self.sinks.left_channel("default", begin)[:RATE // 5], frequency)

    def playing_effect(self, checks, what):
        """Starts the long effect clip and returns the frame from which it sounds."""
        mark = self.frames()
        self.click_effect(1)
        onset = self.wait_sounding(EFFECT_HZ, mark)
        checks.expect(onset is not None, f"{what}: the effect clip sounds")
        return self.frames()


def fresh_cases(dist, probe, sprobe, checks):
    """Fresh settings: thirty default slots whose clicks do nothing."""
    panel = SlotPanel(dist, probe, sprobe, Sinks())
    try:
        panel.start()
        captions = panel.captions()
        checks.equal(sorted(captions), list(range(1, 31)), "fresh: thirty slots")
        checks.equal({c for c in captions.values()}, {DEFAULT_NAME}, "fresh: every slot captioned 自定义")
        mark = panel.playing_effect(checks, "fresh")
        for slot in (1, 7, 30):
            panel.click_slot(slot)
        checks.expect(panel.goes_on(EFFECT_HZ, mark), "fresh: clicking slots leaves the sounding clip on")
        checks.expect(not panel.windows_with(SLOT_HZ, mark), "fresh: nothing else sounds")
        checks.expect(panel.no_message(), "fresh: no message")
    finally:
        panel.close()


def assignment_cases(dist, probe, sprobe, checks):
    panel = SlotPanel(dist, probe, sprobe, Sinks())
    try:
        clap = panel.clip("掌声.mp3")
        panel.start()
        music_dir = windows_path(os.path.join(panel.folder, "data", "music"))

        # Slot 7: the file dialog as it first opens, the proposed name, 掌声 stored name first.
        file_view, input_view = panel.assign(7, clap, "掌声")
        checks.equal(file_view.get("types"), FILE_TYPES, "file dialog: filter entries")
        checks.equal(file_view.get("type-selected"), "0", "file dialog: first entry chosen")
        checks.equal(file_view.get("field"), "", "file dialog: empty name field at first")
        checks.equal(file_view.get("look-in"), "music", "file dialog: opens in data/music")
        checks.equal(file_view.get("read-only-shown"), "0", "file dialog: no read-only box")
        checks.equal((file_view.get("owner-is-main"), file_view.get("main-enabled")), ("1", "0"),
                     "file dialog: modal over the panel")
        checks.equal(input_view.get("prompt"), INPUT_PROMPT, "input box: prompt")
        checks.equal(input_view.get("field"), "掌声.mp3", "input box: the file name proposed")
        checks.equal(input_view.get("buttons"), "确定|取消", "input box: OK and Cancel")
        checks.equal((input_view.get("owner-is-main"), input_view.get("main-enabled")), ("1", "0"),
                     "input box: modal over the panel")
        checks.expect(panel.wait_caption(7, "掌声"), "slot 7 reads 掌声 at once")
        checks.expect(wait_until(lambda: "file7=" + clap in panel.music_lines(), 10), "file7 stored")
        lines = panel.music_lines()
        checks.expect("name7=掌声" in lines and lines.index("name7=掌声") < lines.index("file7=" + clap),
                      f"name7 written before file7: {lines}")
        checks.expect(panel.dialogs_gone(), "both dialogs closed")

        # A click plays that file at the slider's volume; the effect clip is cut off.
        mark = panel.playing_effect(checks, "slot 7")
        panel.click_slot(7)
        onset = panel.wait_sounding(SLOT_HZ, mark)
        checks.expect(onset is not None, "a click on slot 7 plays its file")
        if onset is not None:
            level = panel.level(SLOT_HZ, onset)
            expected = CLIP_LEVEL * VOLUME / 100
            checks.expect(abs(level - expected) < 0.2 * expected, f"slot 7 at volume {VOLUME}: level {level:.3f}")
            checks.expect(panel.wait_quiet(EFFECT_HZ, onset), "the slot's clip replaced the effect clip")

        # Cancelling either dialog leaves the slot and the settings as they were; the file dialog
        # then offers the path chosen last.
        before = panel.read_settings()
        panel.assign(8, cancel_file=True)
        file_view, _ = panel.assign(8, panel.clip("other.mp3", OTHER_HZ), cancel_name=True)
        checks.expect(file_view.get("field") in (clap, "掌声.mp3"),
                      f"file dialog offers the last choice: {file_view.get('field')!r}")
        checks.expect(panel.dialogs_gone(), "cancelled dialogs closed")
        checks.equal(panel.read_settings(), before, "cancelled: settings unchanged")
        checks.equal(panel.captions().get(8), DEFAULT_NAME, "cancelled: slot 8 unchanged")
        mark = panel.playing_effect(checks, "cancelled")
        panel.click_slot(8)
        checks.expect(panel.goes_on(EFFECT_HZ, mark), "cancelled: slot 8 plays nothing, the effect clip goes on")
        checks.expect(not panel.windows_with(OTHER_HZ, mark), "cancelled: the file not taken is not heard")

        # Right-clicking a slot for real: only the open-file dialog opens, never the hotkey dialog.
        panel.click_screen(*STRIP_ITEM_6)
        (left, top, _, _), *_ = panel.window()
        move_pointer(left + SLOT_8[0], top + SLOT_8[1])
        xdotool("click", 3)
        checks.expect(wait_until(lambda: "选择自定义音效" in sprobe.run("windows", MAIN_CLASS), 20),
                      "a real right-click opens the open-file dialog")
        shown = sprobe.run("windows", MAIN_CLASS).strip().splitlines()
        checks.expect(len(shown) == 1 and shown[0].startswith("#32770\t选择自定义音效"),
                      f"only the open-file dialog opens: {shown}")
        sprobe.run("file-dialog", DIALOG_MS, "cancel")
        checks.expect(panel.dialogs_gone(), "after the right-click: no other window")

        # An empty name, a quoted name, long file names proposed cut at a whole character.
        panel.assign(9, clap, "")
        checks.expect(panel.wait_caption(9, ""), "an empty name gives an empty caption")
        panel.assign(10, clap, '"引号"')
        checks.expect(panel.wait_caption(10, '"引号"'), "a quoted name shows as entered at once")
        long_cases = [("a" * 29 + "掌声.mp3", "a" * 29),            # 掌 would end at byte 31
                      ("b" * 40 + ".mp3", "b" * 30),                # ASCII: exactly 30 bytes
                      ("掌声" * 8 + ".mp3", "掌声" * 7 + "掌")]       # 30 bytes of whole characters
        for file_name, proposed in long_cases:
            _, view = panel.assign(11, panel.clip(file_name), cancel_name=True)
            checks.equal(view.get("field"), proposed, f"proposed name for {file_name}")
        checks.expect(panel.dialogs_gone(), "long names: dialogs closed")
        checks.equal(panel.captions().get(11), DEFAULT_NAME, "long names cancelled: slot 11 unchanged")

        # After a restart: the names as stored, quotes gone, the empty one still empty.
        panel.restart()
        captions = panel.captions()
        checks.equal((captions.get(7), captions.get(8), captions.get(9), captions.get(10)),
                     ("掌声", DEFAULT_NAME, "", "引号"), "captions after a restart")
        mark = panel.frames()
        panel.click_slot(7)
        checks.expect(panel.wait_sounding(SLOT_HZ, mark) is not None, "after a restart slot 7 plays its file")

        # The file deleted: the click is silent, the caption stays and the effect clip goes on.
        os.remove(os.path.join(panel.clips, "掌声.mp3"))
        mark = panel.playing_effect(checks, "deleted file")
        panel.click_slot(7)
        checks.expect(panel.goes_on(EFFECT_HZ, mark), "deleted file: the sounding clip goes on")
        checks.expect(not panel.windows_with(SLOT_HZ, mark), "deleted file: the slot is silent")
        checks.equal(panel.captions().get(7), "掌声", "deleted file: the caption stays")
        checks.expect(panel.no_message(), "deleted file: no message")
    finally:
        panel.close()


# Slot 7 on the custom page (row 4, column 0), in the main window's client area.
SLOT_7 = (16 + 8 + 38, 96 + 40 + 4 * 48 + 20)


class DropPanel(SlotPanel):
    """A panel that files are dropped on, with a record of what it shows and stores."""

    def page(self, item, slot_shown):
        """Shows a page through its strip item and waits until slot 7 is shown or hidden with it."""
        self.click_screen(*item)
        return wait_until(lambda: any(c.visible == slot_shown for c in self.controls() if slot_number(c) == 7), 10)

    def texts(self):
        """Every control's window text, by id."""
        return {c.id: c.text for c in self.controls()}

    def settings_bytes(self):
        with open(self.settings_path, "rb") as f:
            return f.read()

    def drop(self, where, *files):
        """Drops files at a client point (x, y) or on the middle of the control with an id."""
        if isinstance(where, tuple):
            self.sprobe.run("drop", *where, *files)
        else:
            self.sprobe.run("drop-on", where, *files)


def drop_cases(dist, probe, sprobe, checks):
    """Files dropped on the panel: on slot 7 the first is assigned exactly as the right-click path
    assigns a file its dialog returns; anywhere else nothing changes."""
    work = tempfile.mkdtemp(prefix="sfx-drop-")
    try:
        clap_file = os.path.join(work, "掌声.mp3")
        make_tone_clip(clap_file, SLOT_HZ, 20)
        make_tone_clip(os.path.join(work, "other.mp3"), OTHER_HZ, 20)
        clap, other = windows_path(clap_file), windows_path(os.path.join(work, "other.mp3"))

        # The right-click path on a panel of its own: what it stores for slot 7.
        reference = DropPanel(dist, probe, sprobe, Sinks())
        try:
            reference.start()
            reference.assign(7, clap, "掌声")
            checks.expect(reference.wait_caption(7, "掌声"), "right-click path: slot 7 reads 掌声")
            checks.expect(reference.dialogs_gone(), "right-click path: dialogs closed")
            stored = reference.settings_bytes()
        finally:
            reference.close()

        panel = DropPanel(dist, probe, sprobe, Sinks())
        try:
            panel.start()
            # (what is under the pointer, the page shown, where the files are let go); none of
            # these is a shown slot, so nothing may change.
            elsewhere = [("an effect button", STRIP_ITEM_1, EFFECT_ID_BASE + 1),
                         ("slot 7's place while page 1 shows", STRIP_ITEM_1, SLOT_7),
                         ("the background", STRIP_ITEM_1, (8, 300)),
                         ("the stop button", STRIP_ITEM_1, (368 + 44, 464 + 28)),
                         ("the volume slider", STRIP_ITEM_6, (104 + 124, 504 + 8)),
                         ("the output list", STRIP_ITEM_6, (104 + 124, 472 + 10)),
                         ("the custom page below the slots", STRIP_ITEM_6, (16 + 200, 96 + 345)),
                         ("the page strip", STRIP_ITEM_6, (16 + 2 * 73 + 35, 109))]
            for what, page, where in elsewhere:
                checks.expect(panel.page(page, page == STRIP_ITEM_6), f"drop on {what}: its page is shown")
                before, texts = panel.settings_bytes(), panel.texts()
                panel.drop(where, clap)
                checks.expect(panel.no_message(), f"drop on {what}: no input box")
                checks.expect(sprobe.ok("responsive", MAIN_CLASS), f"drop on {what}: the panel responds")
                checks.equal(panel.settings_bytes(), before, f"drop on {what}: settings file unchanged")
                checks.equal(panel.texts(), texts, f"drop on {what}: window texts unchanged")

            # On slot 7, the input box cancelled: nothing changes.
            checks.expect(panel.page(STRIP_ITEM_6, True), "the custom page is shown")
            before, texts = panel.settings_bytes(), panel.texts()
            panel.drop(3007, clap)
            view = parse_view(sprobe.run("input", DIALOG_MS, "cancel"))
            checks.equal(view.get("field"), "掌声.mp3", "cancelled drop: the file name proposed")
            checks.expect(panel.dialogs_gone(), "cancelled drop: the input box closed")
            checks.equal(panel.settings_bytes(), before, "cancelled drop: settings file unchanged")
            checks.equal(panel.texts(), texts, "cancelled drop: window texts unchanged")

            # Two files on slot 7: the first is proposed in the same modal input box, the panel
            # goes on answering while it is open, and name7 and file7 are stored as the right-click
            # path stores them, byte for byte.
            panel.drop(SLOT_7, clap, other)
            checks.expect(wait_until(lambda: "输入" in sprobe.run("windows", MAIN_CLASS), 20),
                          "drop on slot 7: the input box opens")
            checks.expect(sprobe.ok("responsive", MAIN_CLASS),
                          "drop on slot 7: the panel responds while the input box is open")
            view = parse_view(sprobe.run("input", DIALOG_MS, "ok", "掌声"))
            checks.equal(view.get("prompt"), INPUT_PROMPT, "drop on slot 7: prompt")
            checks.equal(view.get("field"), "掌声.mp3", "drop on slot 7: the first file's name proposed")
            checks.equal(view.get("buttons"), "确定|取消", "drop on slot 7: OK and Cancel")
            checks.equal((view.get("owner-is-main"), view.get("main-enabled")), ("1", "0"),
                         "drop on slot 7: the input box is modal over the panel")
            checks.expect(panel.wait_caption(7, "掌声"), "drop on slot 7: the slot reads 掌声 at once")
            checks.expect(panel.dialogs_gone(), "drop on slot 7: no window left open")
            checks.equal(panel.settings_bytes(), stored, "drop on slot 7: the settings file as the right-click path wrote it")
            lines = panel.music_lines()
            checks.expect("name7=掌声" in lines and "file7=" + clap in lines
                          and lines.index("name7=掌声") < lines.index("file7=" + clap),
                          f"drop on slot 7: name7 then file7 stored: {lines}")
            others = {slot: text for slot, text in panel.captions().items() if slot != 7}
            checks.equal(set(others.values()), {DEFAULT_NAME}, "drop on slot 7: no other slot changed")

            # The click on slot 7 plays the dropped file at the slider's volume.
            mark = panel.frames()
            panel.click_slot(7)
            onset = panel.wait_sounding(SLOT_HZ, mark)
            checks.expect(onset is not None, "drop on slot 7: a click plays the dropped file")
            if onset is not None:
                level = panel.level(SLOT_HZ, onset)
                expected = CLIP_LEVEL * VOLUME / 100
                checks.expect(abs(level - expected) < 0.2 * expected, f"dropped clip at volume {VOLUME}: level {level:.3f}")
            checks.expect(not panel.windows_with(OTHER_HZ, mark), "drop on slot 7: the second file plays nowhere")

            # After a restart the dropped clip is still on slot 7.
            panel.restart()
            checks.equal(panel.captions().get(7), "掌声", "drop on slot 7: the name after a restart")
            mark = panel.frames()
            panel.click_slot(7)
            checks.expect(panel.wait_sounding(SLOT_HZ, mark) is not None, "drop on slot 7: played after a restart")
        finally:
            panel.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def bad_input_cases(dist, probe, sprobe, checks):
    """Stored paths that cannot be played and a name of thousands of characters."""
    work = tempfile.mkdtemp(prefix="sfx-bad-")
    try:
        midi = os.path.join(work, "song.mid")
        with open(midi, "wb") as f:
            f.write(b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x04\x00\xff\x2f\x00")
        text = os.path.join(work, "notes.mp3")
        with open(text, "wb") as f:
            f.write("这不是音频文件\r\n".encode("gbk") * 50)
        long_name = "x" * 5000
        # (slot, stored path, whether the sounding clip goes on: paths that find no file leave it,
        # files the library is handed stop it)
        cases = [(12, "C:\\nowhere\\gone.mp3", True),
                 (13, "C:\\" + "\\".join(["d" * 60] * 5) + "\\clip.mp3", True),   # beyond MAX_PATH
                 (14, windows_path(midi), False),
                 (15, windows_path(text), False)]
        panel = SlotPanel(dist, probe, sprobe, Sinks())
        # A clip whose full path is 259 characters, the most the ANSI file functions take: it is
        # found and handed to the library, so the previous clip stops whether or not it opens.
        base = windows_path(panel.folder) + "\\" + "p" * 150 + "\\"
        os.makedirs(os.path.join(panel.folder, "p" * 150))
        longest = base + "q" * (259 - len(base) - len(".mp3")) + ".mp3"
        make_tone_clip(os.path.join(panel.folder, "p" * 150, longest[len(base):]), OTHER_HZ, 5)
        cases.append((17, longest, False))
        settings = SETTLED + "".join(f"file{slot}={path}\n" for slot, path, _ in cases) + f"name16={long_name}\n"
        panel.write_settings(settings)
        try:
            before = panel.read_settings()
            panel.start()
            captions = panel.captions()
            checks.expect(captions.get(16, "").startswith("x" * 500), "a name of 5000 characters is the caption")
            others = {slot: text for slot, text in captions.items() if slot != 16}
            checks.equal(set(others.values()), {DEFAULT_NAME}, "the long name changes no other slot")
            for slot, path, goes_on in cases:
                mark = panel.playing_effect(checks, f"slot {slot}")
                panel.click_slot(slot)
                if goes_on:
                    checks.expect(panel.goes_on(EFFECT_HZ, mark), f"slot {slot} ({path[:40]}...): the clip goes on")
                else:
                    checks.expect(panel.wait_quiet(EFFECT_HZ, mark), f"slot {slot} ({path}): the previous clip stopped")
                checks.expect(panel.no_message(), f"slot {slot}: no message")
                checks.expect(sprobe.ok("responsive", MAIN_CLASS), f"slot {slot}: the panel responds")
            checks.equal(panel.read_settings(), before, "bad input: the settings file unchanged")
        finally:
            panel.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def build_addresses(dist):
    """The link addresses this build was made with, from its CMake cache."""
    found = {"SFX_SHOP_ADDRESS": "https://example.com/sfxpanel/shop",
             "SFX_TUTORIAL_ADDRESS": "https://example.com/sfxpanel/tutorials",
             "SFX_CONTACT_ADDRESS": "mailto:contact@example.com"}
    cache = os.path.join(os.path.dirname(os.path.abspath(dist)), "CMakeCache.txt")
    if os.path.exists(cache):
        for line in open(cache, encoding="utf-8", errors="replace"):
            match = re.match(r"(SFX_\w+_ADDRESS):STRING=(.*)$", line.rstrip("\n"))
            if match:
                found[match.group(1)] = match.group(2)
    return found["SFX_SHOP_ADDRESS"], found["SFX_TUTORIAL_ADDRESS"], found["SFX_CONTACT_ADDRESS"]


class ShellHandlers:
    """For the run, each scheme's "open" handler in the prefix is the probe, which writes down the
    address it was started with; the prefix's own handlers are put back afterwards."""

    def __init__(self, sprobe_path, schemes):
        self.work = tempfile.mkdtemp(prefix="sfx-shell-")
        self.log = os.path.join(self.work, "launched.txt")
        self.schemes = sorted(set(schemes))
        self.saved = {}
        command = f'"{windows_path(sprobe_path)}" record-launch "{windows_path(self.log)}" open "%1"'
        for scheme in self.schemes:
            backup = os.path.join(self.work, scheme + ".reg")
            if self.reg("export", f"HKCR\\{scheme}", backup, "/y"):
                self.saved[scheme] = backup
            self.reg("add", f"HKCR\\{scheme}", "/v", "URL Protocol", "/d", "", "/f")
            self.reg("add", f"HKCR\\{scheme}\\shell\\open\\command", "/ve", "/d", command, "/f")

    @staticmethod
    def reg(*args):
        return subprocess.run(["wine", "reg", *args], env=wine_env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def remove(self, scheme):
        self.reg("delete", f"HKCR\\{scheme}", "/f")

    def launched(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return [tuple(line.split("\t", 1)) for line in f.read().decode("gbk", "replace").splitlines()]

    def restore(self):
        for scheme in self.schemes:
            self.remove(scheme)
            if scheme in self.saved:
                self.reg("import", self.saved[scheme])
        shutil.rmtree(self.work, ignore_errors=True)


def link_cases(dist, probe, sprobe, sprobe_path, checks):
    shop, tutorial, contact = build_addresses(dist)
    checks.expect(re.match(r"https?://", shop) and re.match(r"https?://", tutorial), "the pages are web addresses")
    contact_scheme = contact.split(":", 1)[0]
    handlers = ShellHandlers(sprobe_path, [shop.split(":", 1)[0], tutorial.split(":", 1)[0], contact_scheme])
    panel = SlotPanel(dist, probe, sprobe, Sinks())
    try:
        panel.start()
        slider = probe.run("child-message", MAIN_CLASS, "msctls_trackbar32", TBM_GETPOS, 0, 0).strip()
        output = probe.run("child-message", MAIN_CLASS, "ComboBox", CB_GETCURSEL, 0, 0).strip()
        settings = panel.read_settings()
        mark = panel.playing_effect(checks, "links")

        # (control, how it is pressed, the address the shell is to start)
        cases = [("按钮1 音频购买", "音频购买", shop), ("按钮3 官方网站", "官方网站", shop),
                 ("按钮4 声卡教学", "声卡教学", tutorial)]
        for what, caption, address in cases:
            count = len(handlers.launched())
            sprobe.run("click-text", MAIN_CLASS, caption)
            checks.expect(wait_until(lambda: len(handlers.launched()) > count, 20), f"{what}: the shell starts a handler")
            checks.equal(handlers.launched()[count:], [("open", address)], f"{what}: address")

        # The picture acts on the press, before the release.
        count = len(handlers.launched())
        (left, top, _, _), *_ = panel.window()
        move_pointer(left + PICTURE[0], top + PICTURE[1])
        xdotool("mousedown", 1)
        try:
            checks.expect(wait_until(lambda: len(handlers.launched()) > count, 20),
                          "图片框3: the shell starts the contact handler while the button is still down")
        finally:
            xdotool("mouseup", 1)
        checks.equal(handlers.launched()[count:], [("open", contact)], "图片框3: address")

        end = panel.frames()
        checks.expect(panel.sounded_throughout(EFFECT_HZ, mark, end), "links: the playing clip sounded throughout")
        checks.expect(panel.goes_on(EFFECT_HZ, end), "links: the playing clip goes on")
        checks.equal(probe.run("child-message", MAIN_CLASS, "msctls_trackbar32", TBM_GETPOS, 0, 0).strip(), slider,
                     "links: volume untouched")
        checks.equal(probe.run("child-message", MAIN_CLASS, "ComboBox", CB_GETCURSEL, 0, 0).strip(), output,
                     "links: output untouched")
        checks.equal(panel.read_settings(), settings, "links: settings untouched")
        checks.expect(panel.no_message(), "links: no message")

        # No handler for the contact's scheme: nothing starts, no message, the panel responds.
        handlers.remove(contact_scheme)
        count = len(handlers.launched())
        mark = panel.frames()
        move_pointer(left + PICTURE[0], top + PICTURE[1])
        xdotool("click", 1)
        checks.expect(panel.settle_input(), "no handler: the panel takes the next click (no box in the way)")
        checks.expect(panel.no_message(), "no handler: the panel shows no message")
        checks.equal(handlers.launched()[count:], [], "no handler: nothing started")
        checks.expect(sprobe.ok("responsive", MAIN_CLASS), "no handler: the panel responds")
        checks.expect(panel.goes_on(EFFECT_HZ, mark), "no handler: the playing clip goes on")
    finally:
        panel.close()
        handlers.restore()


def main():
    dist, slots_probe = sys.argv[1:3]
    only = sys.argv[3:]  # names of case groups, to run just those
    # One probe process answers both the common verbs and the slots' own.
    probe = sprobe = Probe(slots_probe)
    checks = Checks()
    groups = {"fresh": lambda: fresh_cases(dist, probe, sprobe, checks),
              "assignment": lambda: assignment_cases(dist, probe, sprobe, checks),
              "drop": lambda: drop_cases(dist, probe, sprobe, checks),
              "bad_input": lambda: bad_input_cases(dist, probe, sprobe, checks),
              "links": lambda: link_cases(dist, probe, sprobe, slots_probe, checks)}
    for name, run in groups.items():
        if not only or name in only:
            print(f"-- {name}", flush=True)
            run()
    checks.finish()


if __name__ == "__main__":
    main()
