"""End-to-end harness: runs a copy of the program folder under Wine and Xvfb and looks at it.

Each Panel copies the ready program folder to a fresh temporary folder (so settings and renames
never touch the build), starts the executable with LC_ALL=zh_CN.UTF-8, and uses a probe (a small
Windows-side helper, one process for the whole test file) to wait for the window, read its
controls and send it input. Every wait here is for something the test needs, with a deadline.
"""
import atexit
import collections
import os
import select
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
    # No host desktop entries; a program that crashes ends at once instead of waiting on Wine's debugger.
    env["WINEDLLOVERRIDES"] = "mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
    return env


class Probe:
    """One probe process for a whole test file: it is started at the first question, answers each
    verb it is sent on its standard input (see probe_core.h), and ends with the test."""

    def __init__(self, path):
        self.path = path
        self.process = None
        atexit.register(self.end)

    def _start(self):
        self.process = subprocess.Popen(["wine", self.path], env=wine_env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def _read(self, count, deadline):
        """Exactly `count` bytes of the probe's answer, or None when it ends or the time is up first."""
        data = b""
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def _read_line(self, deadline):
        line = b""
        while not line.endswith(b"\n"):
            byte = self._read(1, deadline)
            if byte is None:
                return None
            line += byte
        return line

    def ask(self, *args, timeout=60):
        """(exit code, output, complaints) of one verb."""
        words = [str(a) for a in args]
        if any("\t" in w or "\n" in w for w in words):
            raise ValueError(f"a probe word holds a tab or a line end: {words!r}")
        if self.process is None or self.process.poll() is not None:
            self._start()
        deadline = time.monotonic() + timeout
        try:
            self.process.stdin.write("\t".join(words).encode("gbk") + b"\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            pass  # the answer below is then missing, which says so
        header = self._read_line(deadline)
        if header is None:
            self.end()
            raise AssertionError(f"probe {os.path.basename(self.path)} gave no answer to {' '.join(words)!r} "
                                 f"within {timeout} s")
        code, out_bytes, err_bytes = (int(v) for v in header.split())
        body = self._read(out_bytes + err_bytes, deadline)
        if body is None:
            self.end()
            raise AssertionError(f"probe {os.path.basename(self.path)} broke off its answer to {' '.join(words)!r}")
        return code, body[:out_bytes].decode("gbk", "replace"), body[out_bytes:].decode("gbk", "replace")

    def run(self, *args, check=True, timeout=60):
        code, out, err = self.ask(*args, timeout=timeout)
        if check and code != 0:
            raise AssertionError(f"probe {' '.join(map(str, args))} failed ({code}): complaints {err!r} "
                                 f"output {out[-500:]!r}")
        return out

    def ok(self, *args, timeout=60):
        return self.ask(*args, timeout=timeout)[0] == 0

    def end(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except (BrokenPipeError, OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process = None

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


def move_pointer(x, y):
    """The X pointer to a point of the screen, once it is there. (`mousemove --sync` to where the
    pointer already is waits for a motion that never comes: 15 s over a Wine window.)"""
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, stdout=subprocess.PIPE).stdout
    at = dict(line.split("=", 1) for line in out.decode().split())
    if (int(at["X"]), int(at["Y"])) != (x, y):
        xdotool("mousemove", "--sync", x, y)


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
        # What Wine and the panel print goes to a file: a pipe nobody reads could fill and stop the panel.
        with open(self.stderr_path, "ab") as err:
            self.process = subprocess.Popen(["wine", os.path.join(self.folder, self.exe_name)], cwd=self.folder,
                                            env=self.env, stdout=subprocess.DEVNULL, stderr=err)
        if wait:
            self.wait_window()
        return self

    @property
    def stderr_path(self):
        return self.folder + ".stderr"

    def wait_window(self, timeout_ms=30000):
        if not self.probe.ok("wait", MAIN_CLASS, timeout_ms):
            with open(self.stderr_path, "rb") as f:
                err = f.read()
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
        move_pointer(left + x, top + y)
        xdotool("click", 1)

    def close(self):
        """Ends the panel (if still running) and removes the folder."""
        if self.process and self.process.poll() is None:
            self.probe.ok("close", MAIN_CLASS)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
        if os.path.exists(self.stderr_path):
            os.remove(self.stderr_path)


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


def wait_until(predicate, timeout=10.0, step=0.05):
    """Polls the predicate until it holds or the deadline passes; what it gave last."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
