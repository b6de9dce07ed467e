"""First-run shortcut, settings file and exit of the panel, driven end to end.

Usage: test_lifecycle.py <program folder> <wprobe.exe>
"""
import os
import sys

from harness import MAIN_CLASS, Checks, Panel, Probe, wait_until


def remove_links(desktop, names):
    for name in names:
        path = os.path.join(desktop, name)
        if os.path.lexists(path):
            os.remove(path)


def first_run_cases(dist, probe, checks, desktop):
    # (case, executable name, settings file content or None, expected link or None)
    cases = [
        ("fresh folder", "sfxpanel.exe", None, "sfxpanel.lnk"),
        ("two dots", "a.b.exe", None, "a.b.lnk"),
        ("no dot", "player", None, "player.lnk"),
        ("writeFile=0", "sfxpanel.exe", "[init]\nwriteFile=0\n", None),
        ("writeFile=yes", "sfxpanel.exe", "[init]\nwriteFile=yes\n", None),
    ]
    for case, exe, settings, link in cases:
        remove_links(desktop, ["sfxpanel.lnk", "a.b.lnk", "player.lnk"])
        panel = Panel(dist, probe, exe_name=exe, settings=settings)
        try:
            panel.start()
            made = sorted(n for n in os.listdir(desktop) if n.endswith(".lnk"))
            checks.equal(made, [link] if link else [], f"{case}: links on the desktop")
            if link:
                target, show = probe.run("link", probe.run("desktop").strip() + "\\" + link).split("\n")[:2]
                checks.expect(target.lower().endswith("\\" + exe.lower()) and probe.unix_path(target) ==
                              os.path.join(panel.folder, exe), f"{case}: link target {target!r}")
                checks.equal(show, "1", f"{case}: link show command (normal window)")
                checks.equal(panel.read_settings(), "[init]\r\nwriteFile=1\r\n", f"{case}: settings file")
            else:
                checks.equal(panel.read_settings(), settings.replace("\n", "\r\n"), f"{case}: settings file untouched")
            panel.probe.ok("close", MAIN_CLASS)
            checks.equal(panel.wait_exit(), 0, f"{case}: exit code")

            if case == "fresh folder":
                # A second start makes no shortcut, even when the first one was deleted.
                remove_links(desktop, [link])
                panel.start()
                checks.equal([n for n in os.listdir(desktop) if n.endswith(".lnk")], [], "second start: links")
                checks.equal(panel.read_settings(), "[init]\r\nwriteFile=1\r\n", "second start: settings")
                panel.probe.ok("close", MAIN_CLASS)
                checks.equal(panel.wait_exit(), 0, "second start: exit code")
        finally:
            panel.close()
    remove_links(desktop, ["sfxpanel.lnk", "a.b.lnk", "player.lnk"])


def close_cases(dist, probe, checks):
    # (case, wprobe arguments that ask the window to close)
    cases = [
        ("close request", ["close", MAIN_CLASS]),
        ("Esc on the window", ["esc", MAIN_CLASS]),
        ("Esc on a button", ["esc", MAIN_CLASS, "停止播放"]),
    ]
    for case, args in cases:
        panel = Panel(dist, probe, settings="[init]\nwriteFile=1\n")
        try:
            panel.start()
            probe.run(*args)
            checks.equal(panel.wait_exit(), 0, f"{case}: exit code")
            checks.expect(wait_until(lambda: not probe.ok("alive", MAIN_CLASS), 5), f"{case}: window left behind")
        finally:
            panel.close()


def volume_cases(dist, probe, checks):
    # The slider stands where [music] volume says (integer rule), 100 when missing.
    cases = [
        ("missing", "[init]\nwriteFile=1\n", 100),
        ("75", "[init]\nwriteFile=1\n[music]\nvolume=75\n", 75),
        ("full-width 75", "[init]\nwriteFile=1\n[music]\nvolume=７５\n", 75),
        ("letters", "[init]\nwriteFile=1\n[music]\nvolume=abc\n", 0),
        ("present but empty", "[init]\nwriteFile=1\n[music]\nvolume=\n", 0),
    ]
    TBM_GETPOS = 0x0400
    for case, settings, expected in cases:
        panel = Panel(dist, probe, settings=settings)
        try:
            panel.start()
            pos = probe.run("child-message", MAIN_CLASS, "msctls_trackbar32", TBM_GETPOS, 0, 0).strip()
            checks.equal(int(pos), expected, f"volume {case}: slider position")
        finally:
            panel.close()


def bad_settings_cases(dist, probe, checks):
    """Unusable settings files: the panel starts with the defaults and ends cleanly."""
    garbage = bytes((i * 7919) % 251 + 1 for i in range(200000))
    huge = b"[music]\r\nvolume=64\r\n" + b"[pad]\r\n" + b"k=" + b"x" * (30 * 1024 * 1024) + b"\r\n"
    # (case, file bytes, expected slider position)
    cases = [("garbage", garbage, 100), ("huge", huge, 64), ("empty", b"", 100)]
    TBM_GETPOS = 0x0400
    for case, content, expected in cases:
        panel = Panel(dist, probe)
        try:
            with open(panel.settings_path, "wb") as f:
                f.write(content)
            panel.start()
            pos = probe.run("child-message", MAIN_CLASS, "msctls_trackbar32", TBM_GETPOS, 0, 0).strip()
            checks.equal(int(pos), expected, f"{case} settings: slider position")
            probe.ok("close", MAIN_CLASS)
            checks.equal(panel.wait_exit(), 0, f"{case} settings: exit code")
        finally:
            panel.close()
    desktop = probe.desktop()
    for name in os.listdir(desktop):
        if name == "sfxpanel.lnk":
            os.remove(os.path.join(desktop, name))


def missing_library_case(dist, probe, checks):
    """Without bass.dll anywhere, the first library call (opening the output at start) ends the panel
    with a box naming both, before the window is shown. Run a few times: the box is answered at once,
    and the end must not depend on what the start-up's background work is doing at that moment."""
    for attempt in range(4):
        panel = Panel(dist, probe, settings="[init]\nwriteFile=1\n")
        try:
            os.remove(os.path.join(panel.folder, "plugins", "bass.dll"))
            panel.start(wait=False)
            text = probe.run("dialog", "音频库错误")
            checks.expect("bass.dll" in text and "BASS_" in text, f"missing library box text {text!r}")
            checks.expect(panel.wait_exit() != 0, f"missing library (run {attempt + 1}): ends with a failure code")
        finally:
            panel.close()


def main():
    dist, probe_path = sys.argv[1], sys.argv[2]
    probe = Probe(probe_path)
    checks = Checks()
    desktop = probe.desktop()
    os.makedirs(desktop, exist_ok=True)
    first_run_cases(dist, probe, checks, desktop)
    close_cases(dist, probe, checks)
    volume_cases(dist, probe, checks)
    bad_settings_cases(dist, probe, checks)
    missing_library_case(dist, probe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
