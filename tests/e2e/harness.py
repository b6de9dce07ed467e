"""End-to-end harness: runs a copy of the program folder under Wine and Xvfb and looks at it.

Each Panel copies the ready program folder to a fresh temporary folder (so settings and renames
never touch the build), starts the executable with LC_ALL=zh_CN.UTF-8, and uses wprobe.exe (a small
Windows-side helper) to wait for the window, read its controls and send it input.
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time

MAIN_CLASS = "SfxPanelMainWindow"
SETTINGS = "qoKxConfig.ini"


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env["LC_ALL"] = "zh_CN.UTF-8"
    env["WINEDLLOVERRIDES"] = "mscoree=;mshtml=;winemenubuilder.exe=d"  # no host desktop entries
    return env


class Probe:
    # Commands that only read what is on the screen: asking twice changes nothing.
    READ_ONLY = {"controls", "window", "combo-texts", "screen", "desktop"}

    def __init__(self, path):
        self.path = path

    def _run_once(self, args, timeout):
        return subprocess.run(["wine", self.path, *[str(a) for a in args]], env=wine_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def run(self, *args, check=True, timeout=60):
        result = self._run_once(args, timeout)
        if check and result.returncode != 0 and not result.stdout and not result.stderr and args[0] in self.READ_ONLY:
            # Every failure of the probe's own says why on stderr; a silent one is the start of the
            # probe process going wrong (seen once in CI, exit code 1, nothing printed). A reading
            # may be taken again; the second answer counts.
            print(f"note: wprobe {' '.join(map(str, args))} ended {result.returncode} with no output; asked again",
                  file=sys.stderr)
            result = self._run_once(args, timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"wprobe {' '.join(map(str, args))} failed ({result.returncode}): "
                                 f"stderr {result.stderr.decode('gbk', 'replace')!r} "
                                 f"stdout {result.stdout[-500:].decode('gbk', 'replace')!r}")
        return result.stdout.decode("gbk", "replace").replace("\r\n", "\n")

    def ok(self, *args):
        return subprocess.run(["wine", self.path, *map(str, args)], env=wine_env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60).returncode == 0

    def unix_path(self, windows_path):
        out = subprocess.run(["winepath", "-u", windows_path], env=wine_env(), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True)
        return out.stdout.decode("utf-8").strip()

    def desktop(self):
        return self.unix_path(self.run("desktop").strip())


Control = collections.namedtuple("Control", "cls visible rect id style text")

# Control ids name what a control is: effect button n is 2000 + n, custom slot n is 3000 + n.
EFFECT_ID_BASE = 2000
SLOT_ID_BASE = 3000


def effect_number(control):
    return control.id - EFFECT_ID_BASE if EFFECT_ID_BASE < control.id <= EFFECT_ID_BASE + 234 else None


def slot_number(control):
    return control.id - SLOT_ID_BASE if SLOT_ID_BASE < control.id <= SLOT_ID_BASE + 30 else None


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, stdout=subprocess.DEVNULL)


class Panel:
    """One copy of the program folder and, once started, one running panel."""

    def __init__(self, dist, probe, exe_name="sfxpanel.exe", settings=None, env=None):
        self.probe = probe
        self.env = dict(wine_env(), **(env or {}))
        self.folder = tempfile.mkdtemp(prefix="sfxpanel-e2e-")
        shutil.copytree(dist, self.folder, dirs_exist_ok=True)
        stale = os.path.join(self.folder, SETTINGS)
        if os.path.exists(stale):
            os.remove(stale)
        self.exe_name = exe_name
        if exe_name != "sfxpanel.exe":
            os.rename(os.path.join(self.folder, "sfxpanel.exe"), os.path.join(self.folder, exe_name))
        if settings is not None:
            self.write_settings(settings)
        self.process = None

    @property
    def settings_path(self):
        return os.path.join(self.folder, SETTINGS)

    def write_settings(self, text):
        with open(self.settings_path, "wb") as out:
            out.write(text.replace("\n", "\r\n").encode("gbk"))

    def read_settings(self):
        if not os.path.exists(self.settings_path):
            return None
        with open(self.settings_path, "rb") as f:
            return f.read().decode("gbk")

    def start(self, wait=True):
        self.process = subprocess.Popen(["wine", os.path.join(self.folder, self.exe_name)], cwd=self.folder,
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if wait:
            self.wait_window()
        return self

    def wait_window(self, timeout_ms=30000):
        if not self.probe.ok("wait", MAIN_CLASS, timeout_ms):
            err = b""
            if self.process.poll() is not None:
                err = self.process.stderr.read()
            raise AssertionError(f"the main window did not appear; exit={self.process.poll()} {err[-2000:]!r}")

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the panel did not end within {timeout} s")

    def controls(self):
        """[Control] in the window's child order."""
        rows = []
        for line in self.probe.run("controls", MAIN_CLASS).splitlines():
            cls, visible, rect, cid, style, text = line.split("\t", 5)
            rows.append(Control(cls, visible == "1", tuple(int(v) for v in rect.split()), int(cid), int(style, 16),
                                text))
        return rows

    def window(self):
        lines = self.probe.run("window", MAIN_CLASS).split("\n")
        rect = tuple(int(v) for v in lines[0].split())
        style, exstyle = (int(v, 16) for v in lines[1].split())
        zoomed, iconic = (v == "1" for v in lines[2].split())
        return rect, style, exstyle, zoomed, iconic

    def click_screen(self, x, y):
        """A real mouse click at a point of the window (window coordinates), through the X server."""
        (left, top, _, _), *_ = self.window()
        xdotool("mousemove", "--sync", left + x, top + y)
        xdotool("click", 1)
        time.sleep(0.3)

    def close(self):
        """Ends the panel (if still running) and removes the folder."""
        if self.process and self.process.poll() is None:
            self.probe.ok("close", MAIN_CLASS)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class Checks:
    """Collects failures so one run reports every broken case, then exits non-zero."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL:", message, flush=True)

    def equal(self, actual, expected, message):
        self.expect(actual == expected, f"{message}: got {actual!r}, expected {expected!r}")

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def wait_until(predicate, timeout=10.0, step=0.1):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
