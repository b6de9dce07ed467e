"""Hearing what the panel plays: ALSA file sinks as Wine's output devices, tone clips, and which
tone a sink holds when.

Wine's audio driver here is ALSA. A HOME of the test's own holds an .asoundrc that turns each
output device into a raw file (what Wine's shared-mode output writes: 48 kHz, 32-bit float,
stereo), and ALSA_CONFIG_PATH makes ALSA read only that file. The sinks have no clock: Wine drains
them faster than real time, so tests use clips long enough that a cut-off is plain.
"""
import array
import math
import os
import subprocess
import tempfile

RATE = 48000
CHANNELS = 2
FRAME_BYTES = 4 * CHANNELS
HEARD = 0.05  # a tone at this amplitude or more sounds (the tone clips are made at 0.5)


class Sinks:
    """A HOME whose ALSA devices are file sinks: "default" and, optionally, named ones."""

    def __init__(self, named=()):
        self.root = tempfile.mkdtemp(prefix="sfx-sinks-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.named = list(named)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            for name in ["!default"] + self.named:
                f.write('pcm.%s { type file; slave.pcm "null"; file "%s"; format "raw" }\n'
                        % (name, self.path(name.strip("!"))))
        self.alsa_conf = os.path.join(self.root, "alsa.conf")
        with open(self.alsa_conf, "w") as f:
            f.write('@hooks [ { func load files [ "~/.asoundrc" ] errors false } ]\npcm.null { type null }\n')

    def path(self, name="default"):
        return os.path.join(self.root, name + ".raw")

    def env(self):
        """What Wine needs to use these sinks (merged over the harness's environment)."""
        return {"HOME": self.home, "ALSA_CONFIG_PATH": self.alsa_conf,
                # Wine's PulseAudio driver off, so it stays on ALSA.
                "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d;winepulse.drv=d"}

    def register_named(self, wine_env):
        """Lists the named sinks as Wine output devices (a registry value of the prefix)."""
        names = "".join(n + "\0" for n in self.named) + "\0"
        hexed = ",".join("%02x" % b for b in names.encode("ascii"))
        reg = os.path.join(self.root, "devices.reg")
        with open(reg, "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers\\winealsa.drv]\n"
                    "\"ALSAOutputDevices\"=hex(7):%s\n" % hexed)
        subprocess.run(["wine", "regedit", reg], env=dict(wine_env, **self.env()), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def size(self, name="default"):
        p = self.path(name)
        return os.path.getsize(p) if os.path.exists(p) else 0

    def clear(self):
        for name in ["default"] + self.named:
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))

    def left_channel(self, name="default", start_frame=0):
        """The left channel's samples from start_frame on."""
        p = self.path(name)
        if not os.path.exists(p):
            return array.array("f")
        with open(p, "rb") as f:
            f.seek(start_frame * FRAME_BYTES)
            data = f.read()
        samples = array.array("f")
        samples.frombytes(data[:len(data) - len(data) % FRAME_BYTES])
        return samples[0::CHANNELS]


def make_tone_clip(path, frequency, seconds, volume=0.5):
    """An mp3 of one sine tone (sox and lame)."""
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-q", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(seconds),
                        "sine", str(frequency), "vol", str(volume)], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)


def tone_level(samples, frequency):
    """The amplitude of one frequency in a block of samples (Goertzel)."""
    n = len(samples)
    if n == 0:
        return 0.0
    coeff = 2 * math.cos(2 * math.pi * frequency / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / n


def tone_track(samples, frequencies, window=0.02):
    """Per window of `window` seconds: a tuple of each frequency's amplitude."""
    size = int(RATE * window)
    return [tuple(tone_level(samples[i:i + size], f) for f in frequencies)
            for i in range(0, len(samples) - size + 1, size)]


def sounds_on(samples, frequency, window=RATE // 50):
    """Whether a tone sounds on through a stretch of a sink: heard in most of it and still in its
    last quarter. Gaps are allowed: on a busy machine Wine's driver writes silence where the
    program's output was late, and the clip then goes on where it was. A clip that the program
    stopped is gone from the stretch's end."""
    heard = [tone_level(samples[i:i + window], frequency) >= HEARD for i in range(0, len(samples) - window + 1, window)]
    if not heard:
        return False
    last_quarter = heard[len(heard) * 3 // 4:]
    return any(last_quarter) and sum(heard) * 2 >= len(heard)


def peak(samples):
    return max((abs(x) for x in samples), default=0.0)
