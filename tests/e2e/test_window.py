"""The main window driven for real: placement, fixed size, pages chosen on the strip, hidden
label, tab stops, caption buttons and Esc.

Usage: test_window.py <program folder> <wprobe.exe>
"""
import sys

from harness import MAIN_CLASS, Checks, Panel, Probe, effect_number, move_pointer, slot_number, wait_until, xdotool

WS_TABSTOP = 0x00010000
WS_THICKFRAME = 0x00040000
WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WM_SYSCOMMAND = 0x0112
SC_MAXIMIZE = 0xF030
SC_SIZE = 0xF000
TCM_GETCURSEL = 0x130B

UNUSED = {27, 43, 62, 78, 86, 92, 99, 125, 139, 143, 146, 147, 182, 211, 215, 218}
# Effect button numbers on each page, as the catalogue lays them out.
PAGES = {
    1: set(range(1, 47)) - UNUSED,
    2: set(range(47, 94)) - UNUSED,
    3: set(range(94, 139)) - UNUSED,
    4: set(range(140, 187)) - UNUSED,
    5: set(range(187, 235)) - UNUSED,
}
HIDDEN_LABEL = "快捷键"


def strip_point(item):
    """The middle of strip item (1-based): the strip lies on 标签1 (16, 80, 456 x 42), its tabs 70
    wide and 3 apart over the tab control's 26-pixel title row (tops 96 to 122)."""
    return 16 + (item - 1) * 73 + 35, 109


def current_tab(probe):
    return int(probe.run("child-message", MAIN_CLASS, "SysTabControl32", TCM_GETCURSEL, 0, 0))


def show_page(panel, probe, item):
    """Clicks a strip item for real and waits until its page is the tab control's."""
    panel.click_screen(*strip_point(item))
    return wait_until(lambda: current_tab(probe) == item - 1, 10)


def visible_page(panel):
    controls = panel.controls()
    effects = {effect_number(c) for c in controls if c.visible and effect_number(c)}
    slots = {slot_number(c) for c in controls if c.visible and slot_number(c)}
    hidden_label_shown = any(c.visible and c.text == HIDDEN_LABEL for c in controls)
    return effects, slots, hidden_label_shown


def check_placement(panel, probe, checks):
    screen_w, screen_h = (int(v) for v in probe.run("screen").split())
    (left, top, width, height), style, _, zoomed, _ = panel.window()
    checks.equal((width, height), (472, 610), "window size")
    checks.equal((left, top), ((screen_w - 472) // 2, (screen_h - 610) // 2), "window centred")
    checks.equal(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CAPTION | WS_SYSMENU), 0, "no frame, caption or maximise")
    checks.expect(style & WS_MINIMIZEBOX, "minimise box")
    # Asking to maximise or size changes nothing.
    for command in (SC_MAXIMIZE, SC_SIZE):
        probe.run("message", MAIN_CLASS, WM_SYSCOMMAND, command, 0)
        (l2, t2, w2, h2), _, _, zoomed, _ = panel.window()
        checks.equal(((l2, t2, w2, h2), zoomed), ((left, top, 472, 610), False), f"after syscommand {command:#x}")
    # Dragging the bottom-right corner does not resize it either. The panel has taken the drag once
    # it has taken a click on the strip made after it (input is taken in order).
    move_pointer(left + 470, top + 608)
    xdotool("mousedown", 1)
    move_pointer(left + 520, top + 660)
    xdotool("mouseup", 1)
    checks.expect(show_page(panel, probe, 2), "after the corner drag the panel takes the next click")
    checks.equal(panel.window()[0][2:], (472, 610), "size after a corner drag")
    checks.expect(show_page(panel, probe, 1), "back to page 1")


def check_pages(panel, probe, checks):
    effects, slots, hidden = visible_page(panel)
    checks.equal(sorted(effects), sorted(PAGES[1]), "page 1 shown first")
    checks.equal(slots, set(), "no custom slot on page 1")
    # (strip item, expected tab page index, expected effect buttons, expected custom slots)
    cases = [(4, 3, PAGES[4], set()), (3, 2, PAGES[3], set()), (6, 5, set(), set(range(1, 31))),
             (2, 1, PAGES[2], set()), (5, 4, PAGES[5], set()), (1, 0, PAGES[1], set())]
    for item, index, expected_effects, expected_slots in cases:
        panel.click_screen(*strip_point(item))
        wait_until(lambda: current_tab(probe) == index, 10)
        checks.equal(current_tab(probe), index, f"strip item {item}: tab page")
        effects, slots, hidden = visible_page(panel)
        checks.equal(sorted(effects), sorted(expected_effects), f"strip item {item}: effect buttons shown")
        checks.equal(sorted(slots), sorted(expected_slots), f"strip item {item}: custom slots shown")
        checks.expect(not hidden, f"strip item {item}: the hotkey label is visible")


def check_tab_stops(panel, checks):
    for c in panel.controls():
        if not c.visible:
            continue
        is_push = c.cls == "Button" and (c.style & 0xF) in (0, 1, 0xB)  # push, default push, owner-drawn
        wants_stop = is_push or c.cls in ("ComboBox", "msctls_trackbar32")
        checks.equal(bool(c.style & WS_TABSTOP), wants_stop, f"tab stop of {c.cls} {c.text!r}")


def check_close_button(dist, probe, checks):
    panel = Panel(dist, probe, settings="[init]\nwriteFile=1\n")
    try:
        panel.start()
        panel.click_screen(472 - 15, 12)  # the caption bar's close button, top right
        checks.equal(panel.wait_exit(), 0, "close button: exit code")
    finally:
        panel.close()


def check_minimise_button(panel, checks):
    panel.click_screen(472 - 45, 12)
    checks.expect(wait_until(lambda: panel.window()[4], 5), "minimise button minimises")


def main():
    dist, probe_path = sys.argv[1], sys.argv[2]
    probe = Probe(probe_path)
    checks = Checks()
    panel = Panel(dist, probe, settings="[init]\nwriteFile=1\n")
    try:
        panel.start()
        check_placement(panel, probe, checks)
        check_pages(panel, probe, checks)
        check_tab_stops(panel, checks)
        check_minimise_button(panel, checks)
        probe.run("esc", MAIN_CLASS)
        checks.equal(panel.wait_exit(), 0, "Esc: exit code")
    finally:
        panel.close()
    check_close_button(dist, probe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
