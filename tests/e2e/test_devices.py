"""Outputs that change under the running panel, heard in PulseAudio null sinks (pulse.py): Wine's
default output switched while a clip sounds on the default device, the sink in use unloaded and
loaded again, a sink suspended and resumed mid-clip, and a six-channel sink.

Usage: test_devices.py <program folder> <wprobe.exe> [default_moves|sink_returns|suspend_resume|six_channels ...]
"""
import contextlib
import os
import subprocess
import sys
import tempfile

from harness import MAIN_CLASS, Checks, Panel, Probe, wait_until, wine_env
from pulse import (RATE, SIX_CHANNELS, PulseServer, clear_wine_default_output, fix_endpoint_ids,
                   forget_device_numbers, set_wine_default_output)
from sound import HEARD, make_tone_clip, tone_level

MUSIC = os.path.join("data", "music")
SETTLED = "[init]\nwriteFile=1\n"
EFFECT_ID_BASE = 2000
LONG_HZ, OTHER_HZ = 500, 1000


def make_clip(path, seconds, *tones, channels=2, volume=0.5):
    """An mp3 of one tone per channel (or the same tone in both when one is given)."""
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "clip.wav")
        synth = []
        for tone in tones:
            synth += ["sine", str(tone)]
        subprocess.run(["sox", "-q", "-D", "-n", "-r", "44100", "-c", str(channels), "-b", "16", wav, "synth",
                        str(seconds), *synth, "vol", str(volume)], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)


class DevicePanel(Panel):
    """A panel on a PulseAudio server of the test's own, with tone clips on buttons 1 to 3."""

    def __init__(self, dist, probe, server, settings=SETTLED):
        super().__init__(dist, probe, settings=settings, env=server.env())
        self.server = server
        for caption, tone in (("群众笑声", LONG_HZ), ("激烈掌声", OTHER_HZ)):
            make_tone_clip(os.path.join(self.folder, MUSIC, caption + ".mp3"), tone, 30)

    def click(self, number):
        self.probe.run("click-id", MAIN_CLASS, EFFECT_ID_BASE + number)

    def entries(self):
        """[(device number, text, selected)] of the output list."""
        wait_until(lambda: self.probe.ok("combo-texts", MAIN_CLASS), 10)
        rows = []
        for line in self.probe.run("combo-texts", MAIN_CLASS).splitlines():
            data, text = line.split("\t", 1)
            rows.append((int(data.lstrip("*")), text, data.startswith("*")))
        return rows

    def pick(self, text):
        """Picks the output list's entry with this text as the user does (keyboard), answering the box."""
        rows = self.entries()
        entry = next((i for i, (_, t, _) in enumerate(rows) if t == text), None)
        if entry is None:
            raise AssertionError(f"no output entry {text!r} in {rows}")
        self.probe.run("child-message", MAIN_CLASS, "ComboBox", 0x014E, entry - 1, 0)  # CB_SETCURSEL, no notice
        self.probe.run("key", MAIN_CLASS, "ComboBox", 0x28)  # Down: the entry, with its notice
        return self.probe.run("dialog", "信息：").strip()


@contextlib.contextmanager
def outputs(sinks, default):
    """A PulseAudio server of the test's own with these sinks ((name, description, load options)), Wine's
    default output on `default` and the library's stored numbers forgotten. Yields the server, the
    environment and a list the case puts its panels in; on the way out they are closed, Wine's default
    output is cleared and the server ends."""
    server = PulseServer()
    env = dict(wine_env(), **server.env())
    panels = []
    try:
        fix_endpoint_ids(env, [name for name, _, _ in sinks])
        set_wine_default_output(env, default)
        forget_device_numbers(env)
        for name, description, options in sinks:
            server.load_sink(name, description, **options)
        yield server, env, panels
    finally:
        for panel in panels:
            panel.close()
        clear_wine_default_output(env)
        server.close()


def default_moves(dist, probe, checks):
    """A clip sounding on the default device moves to the new sink when Wine's default output changes."""
    with outputs([("stage", "Stage", {}), ("cable", "Cable", {})], "stage") as (server, env, panels):
        stage, cable = server.record("stage"), server.record("cable")
        panel = DevicePanel(dist, probe, server, settings=SETTLED + "[music]\npassage=1\n")
        panels.append(panel)
        panel.start()
        rows = panel.entries()
        checks.equal(rows[1][:2], (1, "Default"), "entry 1 is the system's default output")
        panel.click(1)
        checks.expect(stage.wait_tone(LONG_HZ, 0) is not None, "the clip sounds on the default sink (stage)")
        switched = cable.frames()
        set_wine_default_output(env, "cable")
        onset = cable.wait_tone(LONG_HZ, switched)
        checks.expect(onset is not None, "switching Wine's default output moves the sounding clip to cable")
        if onset is not None:
            print(f"the clip sounded on the new default {1000 * (onset - switched) / RATE:.0f} ms of the sink's "
                  f"time after the switch was written", flush=True)
            left = stage.frames()
            checks.expect(stage.wait_frames(left + RATE // 2) and stage.heard_from(LONG_HZ, left + RATE // 10) is None,
                          "and no longer on stage")
        checks.expect(probe.ok("no-dialog", MAIN_CLASS), "no message")


def sink_returns(dist, probe, checks):
    """The sink the panel plays on is unloaded and loaded again: the next click sounds without a re-pick."""
    with outputs([("stage", "Stage", {}), ("cable", "Cable", {})], "cable") as (server, env, panels):
        panel = DevicePanel(dist, probe, server)
        panels.append(panel)
        panel.start()
        checks.equal(panel.pick("Stage"), "设备Stage初始化成功！", "Stage picked")
        stage = server.record("stage")
        panel.click(1)
        checks.expect(stage.wait_tone(LONG_HZ, 0) is not None, "the clip sounds on stage")
        stage.stop()

        server.unload_sink("stage")
        # While the sink is away a click neither hangs the panel nor shows a box.
        panel.click(2)
        checks.expect(probe.ok("responsive", MAIN_CLASS), "sink away: the panel responds")
        checks.expect(probe.ok("no-dialog", MAIN_CLASS), "sink away: no message")

        server.load_sink("stage", "Stage")
        stage = server.record("stage")
        cable = server.record("cable")
        panel.click(2)
        checks.expect(stage.wait_tone(OTHER_HZ, 0) is not None, "sink back: a click sounds on stage, no re-pick")
        checks.expect(cable.heard_from(OTHER_HZ, 0) is None, "and not on the default (cable)")
        checks.equal([t for _, t, s in panel.entries() if s], ["Stage"], "the output list still shows Stage")


def suspend_resume(dist, probe, checks):
    """The sink is suspended and resumed mid-clip: the clip goes on after the resume."""
    with outputs([("stage", "Stage", {})], "stage") as (server, env, panels):
        stage = server.record("stage")
        panel = DevicePanel(dist, probe, server, settings=SETTLED + "[music]\npassage=1\n")
        panels.append(panel)
        panel.start()
        panel.click(1)
        checks.expect(stage.wait_tone(LONG_HZ, 0) is not None, "the clip sounds on stage")
        server.suspend("stage", True)
        server.suspend("stage", False)
        resumed = stage.frames()
        checks.expect(stage.wait_tone(LONG_HZ, resumed) is not None, "after suspend and resume the clip goes on")
        checks.expect(probe.ok("no-dialog", MAIN_CLASS), "no message")


def six_channels(dist, probe, checks):
    """A six-channel sink: stereo to front left and right, mono to both at -3 dB; the rest silent."""
    surround_sink = ("surround", "Surround", {"channels": 6, "channel_map": SIX_CHANNELS})
    with outputs([surround_sink], "surround") as (server, env, panels):
        surround = server.record("surround", channels=6)
        panel = DevicePanel(dist, probe, server, settings=SETTLED + "[music]\npassage=1\n")
        panels.append(panel)
        left_hz, right_hz, mono_hz = 600, 900, 1200
        make_clip(os.path.join(panel.folder, MUSIC, "多人笑声.mp3"), 20, left_hz, right_hz)
        make_clip(os.path.join(panel.folder, MUSIC, "牵手失败.mp3"), 20, mono_hz, channels=1)
        panel.start()
        names = ["front left", "front right", "centre", "LFE", "rear left", "rear right"]
        # (button, tones per channel in a stretch after the onset: tone and level expected, None for silence)
        # The clips are made at 0.5; the encoder gives them back at about 0.475.
        clip_level = 0.475
        cases = [("stereo", 3, left_hz, {0: (left_hz, clip_level), 1: (right_hz, clip_level)}),
                 ("mono", 4, mono_hz, {0: (mono_hz, clip_level * 0.7071), 1: (mono_hz, clip_level * 0.7071)})]
        for what, button, onset_hz, expected in cases:
            mark = surround.frames()
            panel.click(button)
            onset = surround.wait_tone(onset_hz, mark)
            checks.expect(onset is not None, f"{what}: the clip sounds")
            if onset is None:
                continue
            # A second from just after the onset, in tenths: Wine's output may lose a short stretch now and
            # then on a busy machine, so a channel's level is its median over the tenths.
            begin = onset + RATE // 5
            surround.wait_frames(begin + RATE)
            tenth = RATE // 10
            for channel, name in enumerate(names):
                pieces = [surround.channel(channel, begin + k * tenth, tenth) for k in range(10)]
                peak = max((abs(x) for piece in pieces for x in piece), default=0.0)
                if channel in expected:
                    tone, level = expected[channel]
                    got = sorted(tone_level(piece, tone) for piece in pieces)[len(pieces) // 2]
                    checks.expect(abs(got - level) < 0.1 * level, f"{what}: {name} carries {tone} Hz at {level:.3f} "
                                                                    f"(got {got:.3f})")
                else:
                    checks.expect(peak < HEARD / 5, f"{what}: {name} is silent (peak {peak:.4f})")


def main():
    dist, probe_path = sys.argv[1], sys.argv[2]
    only = sys.argv[3:]
    probe = Probe(probe_path)
    checks = Checks()
    for case in (default_moves, sink_returns, suspend_resume, six_channels):
        if not only or case.__name__ in only:
            print("--", case.__name__, flush=True)
            case(dist, probe, checks)
    checks.finish()


if __name__ == "__main__":
    main()
