"""A PulseAudio server of the test's own, whose null sinks Wine plays to as real-time outputs: sinks
that come and go, are suspended, or have six channels, Wine's own default output switched, and what
each sink plays recorded from its monitor.

The server runs in a folder of its own (HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME) and is ended by its
pid. PulseAudio itself does not spread a stereo stream over all the channels of a six-channel sink
here (daemon.conf turns remixing off), as Windows' shared mode does not. The server loads no module
but its socket (-n): nothing moves a recording of a sink's monitor to another sink when the default
changes, and nothing rescues streams when a sink goes.
"""
import array
import os
import shutil
import signal
import subprocess
import tempfile
import uuid

from harness import wait_until
from sound import HEARD, RATE, tone_level

SIX_CHANNELS = "front-left,front-right,front-center,lfe,rear-left,rear-right"


class Recording:
    """A sink's monitor as 32-bit float frames at RATE, written to a file as it plays, in the sink's own
    channel order (asked for by name: without a map, parec remixes six channels into its own order)."""

    def __init__(self, server, sink, channels):
        self.channels = channels
        channel_map = SIX_CHANNELS if channels == 6 else "front-left,front-right"
        self.path = os.path.join(server.root, f"{sink}-{uuid.uuid4().hex[:8]}.raw")
        with open(self.path, "wb") as out:
            self.process = subprocess.Popen(
                ["parec", "-d", sink + ".monitor", "--format=float32le", f"--rate={RATE}",
                 f"--channels={channels}", f"--channel-map={channel_map}", "--latency-msec=20", "--raw"],
                env=server.env(), stdout=out, stderr=subprocess.DEVNULL)

    def frames(self):
        return os.path.getsize(self.path) // (4 * self.channels)

    def channel(self, index, start=0, count=None):
        """One channel's samples from frame `start` (count of them, or to the end)."""
        frame_bytes = 4 * self.channels
        with open(self.path, "rb") as f:
            f.seek(start * frame_bytes)
            data = f.read(-1 if count is None else count * frame_bytes)
        samples = array.array("f")
        samples.frombytes(data[:len(data) - len(data) % frame_bytes])
        return samples[index::self.channels]

    def wait_frames(self, frames, timeout=20):
        return wait_until(lambda: self.frames() >= frames, timeout, 0.02)

    def heard_from(self, frequency, start, channel=0, window=RATE // 50):
        """The first frame from `start` on where the tone sounds in the channel, or None."""
        samples = self.channel(channel, start)
        for i in range(0, len(samples) - window + 1, window):
            if tone_level(samples[i:i + window], frequency) >= HEARD:
                return start + i
        return None

    def wait_tone(self, frequency, start, timeout=20, channel=0):
        found = [None]

        def heard():
            found[0] = self.heard_from(frequency, start, channel)
            return found[0] is not None
        wait_until(heard, timeout, 0.05)
        return found[0]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class PulseServer:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="sfx-pulse-")
        for folder in ("home", "run", "config/pulse"):
            os.makedirs(os.path.join(self.root, folder))
        with open(os.path.join(self.root, "config", "pulse", "daemon.conf"), "w") as f:
            f.write("remixing-use-all-sink-channels = no\nremixing-produce-lfe = no\nremixing-consume-lfe = no\n")
        self.socket = os.path.join(self.root, "run", "native")
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.modules = {}
        self.recordings = []
        if not wait_until(lambda: os.path.exists(self.socket) and self.pactl_ok("info"), 20, 0.02):
            self.close()
            raise AssertionError("the PulseAudio server did not start")

    def env(self):
        """What a program (Wine, pactl, parec) needs to reach this server."""
        env = dict(os.environ)
        env.update(HOME=os.path.join(self.root, "home"), XDG_RUNTIME_DIR=os.path.join(self.root, "run"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"), PULSE_SERVER="unix:" + self.socket)
        env.pop("ALSA_CONFIG_PATH", None)
        return env

    def pactl(self, *args):
        return subprocess.run(["pactl", *map(str, args)], env=self.env(), check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE).stdout.decode().strip()

    def pactl_ok(self, *args):
        return subprocess.run(["pactl", *map(str, args)], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def load_sink(self, name, description, channels=2, channel_map=None):
        args = ["load-module", "module-null-sink", f"sink_name={name}", f"rate={RATE}", f"channels={channels}",
                f"sink_properties=device.description={description}"]
        if channel_map:
            args.append(f"channel_map={channel_map}")
        self.modules[name] = self.pactl(*args)
        return self.modules[name]

    def unload_sink(self, name):
        self.pactl("unload-module", self.modules.pop(name))

    def suspend(self, name, suspended):
        self.pactl("suspend-sink", name, 1 if suspended else 0)

    def sinks(self):
        return [line.split("\t")[1] for line in self.pactl("list", "short", "sinks").splitlines() if line]

    def record(self, sink, channels=2):  # 2 or 6
        """Records a sink's monitor from now on. A sink loaded moments ago may take a while before it
        passes sound on; callers wait for what they need."""
        recording = Recording(self, sink, channels)
        self.recordings.append(recording)
        return recording

    def close(self):
        for recording in self.recordings:
            recording.stop()
        if self.server.poll() is None:
            os.kill(self.server.pid, signal.SIGTERM)
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def endpoint_guid(sink):
    """The endpoint GUID Wine is told to give a sink (the same for every run, so ids are known)."""
    return uuid.uuid5(uuid.NAMESPACE_URL, "sfxpanel-test-sink:" + sink)


def endpoint_id(sink):
    """Wine's id of a sink's output endpoint, as its default-output setting names it: in capitals, as
    Wine writes it (Wine compares the ids as they are, and falls back to its "PulseAudio" endpoint)."""
    return "{0.0.0.00000000}.{" + str(endpoint_guid(sink)).upper() + "}"


def wine_reg(wine_env, *args):
    subprocess.run(["wine", "reg", *args], env=wine_env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def fix_endpoint_ids(wine_env, sinks):
    """Gives each sink's endpoint a known GUID in the prefix (read when Wine first sees the sink)."""
    for sink in sinks:
        wine_reg(wine_env, "add", f"HKCU\\Software\\Wine\\Drivers\\winepulse.drv\\devices\\0,{sink}", "/v", "guid",
                 "/t", "REG_BINARY", "/d", endpoint_guid(sink).bytes_le.hex().upper(), "/f")


def set_wine_default_output(wine_env, sink):
    """What winecfg writes when Wine's default output is chosen; running programs are told at once."""
    wine_reg(wine_env, "add", "HKCU\\Software\\Wine\\Drivers\\winepulse.drv", "/v", "DefaultOutput", "/d",
             endpoint_id(sink), "/f")


def clear_wine_default_output(wine_env):
    subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\Wine\\Drivers\\winepulse.drv", "/v", "DefaultOutput",
                    "/f"], env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def forget_device_numbers(wine_env):
    """The library remembers the numbers it gave each output, per user: a case that counts on the
    numbers a first run gives starts afresh."""
    subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\SfxBass", "/f"], env=wine_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
