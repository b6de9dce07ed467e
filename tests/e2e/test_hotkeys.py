"""Global hotkeys of the real panel: keys pressed into the system while another window has the
focus play and stop clips (heard in ALSA file sinks), the ids the start-up walk hands out, the
tooltips of stored values good and bad (and one shown by resting the pointer on its button), and
the capture dialog opened with a right-button release.

Usage: test_hotkeys.py <program folder> <hotkeys_probe.exe> [case ...]
"""
import os
import shutil
import sys

from harness import MAIN_CLASS, Checks, Panel, Probe, wait_until
from sound import HEARD, RATE, Sinks, make_tone_clip, sounds_on, tone_level

EFFECT_ID_BASE = 2000
SLOT_ID_BASE = 3000
WM_HOTKEY = 0x0312
MUSIC = os.path.join("data", "music")
SETTLED = "[init]\nwriteFile=1\n"
NO_HOTKEY = "右键设置快捷键"
CTRL, SHIFT, ALT = 1, 2, 4
HOTKEYF_SHIFT, HOTKEYF_CONTROL, HOTKEYF_ALT = 1, 2, 4
WS_EX_TOOLWINDOW, WS_EX_TOPMOST = 0x80, 0x8


class HotkeyPanel(Panel):
    """A panel with stored hotkeys, tone clips for some captions and file sinks for its output."""

    def __init__(self, dist, probe, hprobe, hotkeys="", clips=None):
        self.sinks = Sinks()
        super().__init__(dist, probe, settings=SETTLED + "[hotkey]\n" + hotkeys, env=self.sinks.env())
        self.hprobe = hprobe
        for caption, frequency in (clips or {}).items():
            make_tone_clip(os.path.join(self.folder, MUSIC, caption + ".mp3"), frequency, 30)

    def close(self):
        super().close()
        shutil.rmtree(self.sinks.root, ignore_errors=True)

    def restart(self):
        self.probe.run("close", MAIN_CLASS)
        self.wait_exit()
        self.start()

    def press(self, vk, modifiers):
        """Keys into the system from another program whose window has the focus."""
        out = self.hprobe.run("press", vk, modifiers)
        return out.strip()

    def hotkey_message(self, id_):
        """WM_HOTKEY with an id, as the system sends it; returns once the panel has handled it."""
        self.probe.run("message", MAIN_CLASS, WM_HOTKEY, id_, 0)

    def tooltips(self):
        """{control id: tooltip text, or None for a control without one}"""
        rows = {}
        for line in self.hprobe.run("tooltips", MAIN_CLASS).splitlines():
            cid, text = line.split("\t", 1)
            rows[int(cid)] = None if text == "-" else text
        return rows

    def hover(self, control_id):
        """The text of the tooltip that shows with the real pointer resting on a control, or the probe's
        complaint when none shows."""
        code, out, err = self.hprobe.ask("hover", MAIN_CLASS, control_id)
        return out.strip() if code == 0 else "hover: " + err.strip()

    def stop_id(self):
        return next(c.id for c in self.controls() if c.text == "停止播放")

    def frames(self):
        return self.sinks.size() // 8

    def heard_from(self, frequency, start):
        """The first frame from `start` on where the tone sounds, or None."""
        samples = self.sinks.left_channel("default", start)
        step = RATE // 50
        for i in range(0, len(samples) - step + 1, step):
            if tone_level(samples[i:i + step], frequency) >= HEARD:
                return start + i
        return None

    def wait_sounding(self, frequency, start, timeout=20):
        found = [None]

        def heard():
            found[0] = self.heard_from(frequency, start)
            return found[0] is not None
        wait_until(heard, timeout, 0.2)
        return found[0]

    def goes_on(self, frequency, seconds=1.0, timeout=20):
        """Whether the tone, sounding now, goes on through the next `seconds` of the sink (see sounds_on):
        what was handled before this was asked did not cut it off."""
        start = self.frames()
        span = int(RATE * seconds)
        if not wait_until(lambda: self.frames() >= start + span, timeout):
            return False
        return sounds_on(self.sinks.left_channel("default", start)[:span], frequency)

    def last_stretch_has(self, frequency, seconds=0.2):
        size = self.frames()
        samples = self.sinks.left_channel("default", max(0, size - int(RATE * seconds)))
        return tone_level(samples, frequency) >= HEARD

    def wait_quiet(self, frequency, timeout=20):
        # What the sink got last no longer holds the tone. The sink need not grow any more: with
        # nothing playing, the output writes silence for a while and then rests.
        return wait_until(lambda: not self.last_stretch_has(frequency), timeout)

    def dialog(self):
        """(title, (vk, flags), (width, height), exstyle, owner disabled) of the open capture dialog, or None."""
        code, out, _ = self.hprobe.ask("hotkey-dialog", 10000)
        if code != 0:
            return None
        lines = out.split("\n")
        vk, flags = (int(v) for v in lines[1].split())
        width, height = (int(v) for v in lines[2].split())
        return lines[0], (vk, flags), (width, height), int(lines[3], 16), lines[4] == "1"

    def open_dialog(self, control_id):
        self.hprobe.run("rbutton-up", MAIN_CLASS, control_id)
        return self.dialog()

    def dialog_do(self, *action):
        self.hprobe.run("hotkey-dialog-do", *action)

    def dialog_gone(self):
        return self.hprobe.ok("gone", "SfxHotkeyDialog", 10000)

    def free_for_others(self, vk, modifiers):
        """Whether another program can take the combination now (the panel does not hold it)."""
        taken = self.hprobe.run("hold", vk, modifiers, check=False).strip() == "held"
        if taken:
            self.hprobe.run("release", vk)
        return taken

    def refusal(self):
        """The text of the refusal's message box (its button pressed), or None when none shows."""
        return self.probe.run("dialog", "错误", check=False).strip() or None

    def hotkey_settings(self):
        """The [hotkey] entries of the settings file, as {key: value}."""
        entries, section = {}, None
        for line in (self.read_settings() or "").splitlines():
            if line.startswith("["):
                section = line.strip("[]").lower()
            elif section == "hotkey" and "=" in line:
                key, value = line.split("=", 1)
                entries[key] = value
        return entries


def effect(n):
    return EFFECT_ID_BASE + n


def sound_cases(dist, probe, hprobe, checks):
    """Keys pressed while another program has the focus: play, cut off like a click, stop."""
    panel = HotkeyPanel(dist, probe, hprobe, hotkeys="btn1=65,3\nbtn2=66,3\nbtn_stop=83,3\n",
                        clips={"群众笑声": 500, "激烈掌声": 1000})
    try:
        panel.start()
        mark = panel.frames()
        checks.equal(panel.press(ord("A"), CTRL | SHIFT), "focus HotkeysProbeFocus", "the keys went to another window")
        first = panel.wait_sounding(500, mark)
        checks.expect(first is not None, "Ctrl+Shift+A plays 群众笑声.mp3")
        # Another hotkey while the clip sounds cuts it off, as a click would.
        mark = panel.frames()
        panel.press(ord("B"), CTRL | SHIFT)
        second = panel.wait_sounding(1000, mark)
        checks.expect(second is not None, "Ctrl+Shift+B plays 激烈掌声.mp3")
        if second is not None:
            wait_until(lambda: panel.frames() >= second + RATE // 2, 20)
            after = panel.sinks.left_channel("default", second + RATE // 50)
            step = RATE // 50
            overlap = [i for i in range(0, len(after) - step + 1, step) if tone_level(after[i:i + step], 500) >= HEARD]
            checks.expect(len(overlap) <= 1, f"the first clip is cut off by the second hotkey ({len(overlap)} windows)")
        # The stop button's hotkey, while the second clip still sounds.
        checks.expect(panel.last_stretch_has(1000), "the second clip still sounds before the stop hotkey")
        panel.press(ord("S"), CTRL | SHIFT)
        checks.expect(panel.wait_quiet(1000), "Ctrl+Shift+S stops the clip")
        tips = panel.tooltips()
        checks.equal(tips.get(effect(1)), "快捷键:Ctrl + Shift + A", "tooltip of 按钮_音效1")
        checks.equal(tips.get(panel.stop_id()), "快捷键:Ctrl + Shift + S", "tooltip of the stop button")
        # The tools are not subclassed: the tip shows only if the program's message loop relays the mouse.
        checks.equal(panel.hover(effect(1)), "快捷键:Ctrl + Shift + A", "hovering 按钮_音效1 shows its tooltip")
    finally:
        panel.close()


def id_cases(dist, probe, hprobe, checks):
    """Ids in control-table order (44, 7, 14, 37 ...): a refused first registration uses up 33001, and of two
    buttons with one combination the first owns it. Which button an id belongs to is heard."""
    panel = HotkeyPanel(dist, probe, hprobe,
                        hotkeys="btn44=70,3\nbtn7=71,3\nbtn14=71,3\nbtn37=72,3\nbtn_stop=73,3\n",
                        clips={"搞笑1": 600, "暴笑声": 800, "Readygo": 1200, "搞笑2": 1400})
    try:
        checks.equal(hprobe.run("hold", 70, CTRL | SHIFT, check=False).strip(), "held",
                     "another program holds Ctrl+Shift+F")
        try:
            panel.start()
        finally:
            hprobe.run("release", 70, check=False)
        tips = panel.tooltips()
        # (button, tooltip; None: no tooltip)
        for number, tip in [(44, None), (7, "快捷键:Ctrl + Shift + G"), (14, None), (37, "快捷键:Ctrl + Shift + H")]:
            checks.equal(tips.get(effect(number)), tip, f"tooltip of 按钮_音效{number}")
        # (id, tone that sounds; None: the id belongs to no button, so the clip that sounds goes on,
        # where a button's clip would have cut it off)
        cases = [(33002, 800), (33001, None), (33003, None), (33004, 1400)]
        sounding = None
        for id_, heard in cases:
            mark = panel.frames()
            panel.hotkey_message(id_)
            if heard:
                checks.expect(panel.wait_sounding(heard, mark) is not None, f"id {id_} plays its button ({heard} Hz)")
                sounding = heard
            else:
                checks.expect(panel.goes_on(sounding), f"id {id_} belongs to no button: {sounding} Hz goes on")
        panel.hotkey_message(33005)
        checks.expect(panel.wait_quiet(1400), "id 33005 is the stop button's")
        checks.equal(panel.hotkey_settings().get("btn44"), "70,3", "a refused value stays stored")
    finally:
        panel.close()


# (button, stored value, tooltip; None: none, since the registration is refused)
TOOLTIP_CASES = [
    (1, "65", "快捷键:A"),
    (2, "65,7", "快捷键:Ctrl + Shift + Alt + A"),
    (3, "112,1", "快捷键:Ctrl + p"),
    (4, "", NO_HOTKEY),
    (5, "0,3", NO_HOTKEY),
    (6, ",65", NO_HOTKEY),
    (8, "garbage", NO_HOTKEY),
    (9, "-65,1", NO_HOTKEY),
    (10, "300,1", NO_HOTKEY),
    (11, "74,9", "快捷键:Ctrl + J"),
    (12, "75,8", "快捷键:K"),
    (13, "76,-3", NO_HOTKEY),
    (15, "9" * 4000, NO_HOTKEY),
    (16, "77," + "1" * 4000, NO_HOTKEY),
    (17, "x" * 4000, NO_HOTKEY),
    (93, "65", None),  # the same combination as button 1, which comes before it in the table
]


def tooltip_cases(dist, probe, hprobe, checks):
    stored = "".join(f"btn{number}={value}\n" for number, value, _ in TOOLTIP_CASES)
    panel = HotkeyPanel(dist, probe, hprobe, hotkeys=stored)
    try:
        panel.start()
        tips = panel.tooltips()
        for number, value, tip in TOOLTIP_CASES:
            checks.equal(tips.get(effect(number)), tip, f"button {number} stored {value[:12]!r}")
        checks.equal(tips.get(effect(7)), NO_HOTKEY, "a button without a key")
        checks.equal([tips.get(SLOT_ID_BASE + n) for n in range(1, 31)], [None] * 30, "custom slots have no tooltip")
        checks.expect(probe.ok("alive", MAIN_CLASS), "the panel runs on")
    finally:
        panel.close()


def dialog_cases(dist, probe, hprobe, checks):
    # Table order 12, 2, 1, 123: ids 33001 to 33004.
    panel = HotkeyPanel(dist, probe, hprobe, hotkeys="btn1=65,3\nbtn2=66,3\nbtn123=67,1\nbtn12=68,1\n",
                        clips={"群众笑声": 500, "激烈掌声": 1000})
    try:
        panel.start()
        stop = panel.stop_id()
        stored = panel.hotkey_settings()

        # The stop button: its title, an empty entry, the window's settings; Cancel closes it.
        shown = panel.open_dialog(stop)
        checks.expect(shown is not None, "a right-button release on the stop button opens the dialog")
        if shown:
            title, value, size, exstyle, owner_disabled = shown
            checks.equal(title, "修改快捷键:停止播放", "stop button: title")
            checks.equal(value, (0, 0), "stop button: empty entry")
            checks.equal(size, (301, 119), "dialog size")
            checks.equal(exstyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                         "tool window, always on top")
            checks.expect(owner_disabled, "the main window is disabled while the dialog is open")
        panel.dialog_do("cancel")
        checks.expect(panel.dialog_gone(), "Cancel closes the dialog")

        # OK on the prefilled combination is refused; the dialog stays; Cancel leaves everything.
        shown = panel.open_dialog(effect(1))
        checks.equal(shown and shown[:2], ("修改快捷键:群众笑声", (65, HOTKEYF_CONTROL | HOTKEYF_SHIFT)),
                     "按钮_音效1: title and the prefilled Ctrl + Shift + A")
        panel.dialog_do("ok")
        checks.equal(panel.refusal(), "注册快捷键失败！", "OK on the unchanged combination: refused")
        checks.expect(panel.dialog() is not None, "the dialog stays open after a refusal")
        panel.dialog_do("cancel")
        checks.expect(panel.dialog_gone(), "Cancel after a refusal closes the dialog")

        # Another button's combination: refused, neither button changes.
        panel.open_dialog(effect(2))
        panel.dialog_do("set", 65, HOTKEYF_CONTROL | HOTKEYF_SHIFT)
        panel.dialog_do("ok")
        checks.equal(panel.refusal(), "注册快捷键失败！", "another button's combination: refused")
        panel.dialog_do("esc")
        checks.expect(panel.dialog_gone(), "Esc closes the dialog")
        tips = panel.tooltips()
        checks.equal((tips.get(effect(1)), tips.get(effect(2))), ("快捷键:Ctrl + Shift + A", "快捷键:Ctrl + Shift + B"),
                     "after the refusals: both tooltips as they were")
        checks.equal(panel.hotkey_settings(), stored, "after the refusals and Cancel: the settings file as it was")

        # A close-box close after changing the entry changes nothing either.
        panel.open_dialog(effect(1))
        panel.dialog_do("set", 50, HOTKEYF_ALT)
        panel.dialog_do("close")
        checks.expect(panel.dialog_gone(), "the close box closes the dialog")
        checks.equal(panel.hotkey_settings(), stored, "after the close box: the settings file as it was")

        # Alt + 1: stored 49,4, shown, on reopening too; the old id (33003) plays nothing, the new keys play.
        panel.open_dialog(effect(1))
        panel.dialog_do("set", 49, HOTKEYF_ALT)
        panel.dialog_do("ok")
        checks.expect(panel.dialog_gone(), "OK with Alt + 1 closes the dialog")
        checks.equal(panel.hotkey_settings().get("btn1"), "49,4", "Alt + 1 stored")
        checks.equal(panel.tooltips().get(effect(1)), "快捷键:Alt + 1", "Alt + 1 tooltip")
        shown = panel.open_dialog(effect(1))
        checks.equal(shown and shown[1], (49, HOTKEYF_ALT), "reopened: Alt + 1")
        panel.dialog_do("cancel")
        panel.dialog_gone()
        mark = panel.frames()
        panel.hotkey_message(33002)  # 按钮_音效2's clip, for the released id to cut off if it played
        checks.expect(panel.wait_sounding(1000, mark) is not None, "id 33002 plays 激烈掌声")
        panel.hotkey_message(33003)
        checks.expect(panel.goes_on(1000), "the released id plays nothing: 激烈掌声 goes on")
        checks.expect(panel.free_for_others(ord("A"), CTRL | SHIFT), "the old keys are let go: another program takes them")
        mark = panel.frames()
        panel.press(ord("1"), ALT)
        checks.expect(panel.wait_sounding(500, mark) is not None, "Alt + 1 plays 群众笑声")

        # A plain letter on the stop button: accepted, and it stops the clip.
        panel.open_dialog(stop)
        panel.dialog_do("set", ord("Z"), 0)
        panel.dialog_do("ok")
        checks.expect(panel.dialog_gone(), "a plain letter is accepted")
        checks.equal(panel.hotkey_settings().get("btn_stop"), "90,0", "Z stored for the stop button")
        mark = panel.frames()
        panel.press(ord("1"), ALT)
        checks.expect(panel.wait_sounding(500, mark) is not None, "Alt + 1 plays again")
        panel.press(ord("Z"), 0)
        checks.expect(panel.wait_quiet(500), "Z stops the clip")

        # Clearing 按钮_音效123 removes btn123 and leaves btn12; clearing a button without binding changes nothing.
        panel.open_dialog(effect(123))
        panel.dialog_do("set", 0, 0)
        panel.dialog_do("ok")
        checks.expect(panel.dialog_gone(), "clearing closes the dialog")
        entries = panel.hotkey_settings()
        checks.expect("btn123" not in entries and entries.get("btn12") == "68,1", f"btn123 cleared, btn12 kept: {entries}")
        checks.equal(panel.tooltips().get(effect(123)), NO_HOTKEY, "cleared: tooltip")
        before = panel.read_settings()
        panel.open_dialog(effect(3))
        panel.dialog_do("ok")
        checks.expect(panel.dialog_gone(), "clearing an empty binding closes the dialog")
        checks.equal(panel.read_settings(), before, "clearing a button without binding: the file unchanged")
        checks.equal(panel.tooltips().get(effect(3)), NO_HOTKEY, "clearing a button without binding: tooltip")

        # A custom slot's right-button release opens nothing: the first dialog to show is the stop button's.
        hprobe.run("rbutton-up", MAIN_CLASS, SLOT_ID_BASE + 1)
        shown = panel.open_dialog(stop)
        checks.equal(shown and shown[0], "修改快捷键:停止播放", "a custom slot opens no hotkey dialog")
        panel.dialog_do("cancel")
        panel.dialog_gone()

        # After a restart: the cleared button has no hotkey, the changed ones keep theirs.
        panel.restart()
        tips = panel.tooltips()
        checks.equal((tips.get(effect(123)), tips.get(effect(12)), tips.get(effect(1)), tips.get(stop)),
                     (NO_HOTKEY, "快捷键:Ctrl + D", "快捷键:Alt + 1", "快捷键:Z"), "after a restart")
    finally:
        panel.close()


def main():
    dist, hprobe_path = sys.argv[1], sys.argv[2]
    # One probe process answers both the common verbs and the hotkeys' own.
    probe = hprobe = Probe(hprobe_path)
    checks = Checks()
    only = sys.argv[3:]
    for case in (sound_cases, id_cases, tooltip_cases, dialog_cases):
        if not only or case.__name__ in only:
            print("--", case.__name__, flush=True)
            case(dist, probe, hprobe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
