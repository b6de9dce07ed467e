#!/usr/bin/env python3
"""Runs bass_device_test.exe under Wine against ALSA file sinks.

Builds a HOME of its own with named file sinks (default, speakers, vcable; "added" for a later run), an ALSA
configuration that reads only that HOME, Wine's registry entries that name the sinks and keep
Wine on ALSA, reference decodes of generated clips (sox, lame, mpg123), and an http server on 127.0.0.1
(python's http.server, in this process). The named sinks are listed
in the prefix's registry; a HOME without them (every other test's) lists nothing more.
Then runs the test program once with the sinks (the numbers the library remembers forgotten first), once
more with a sink added, once with no device at all, and once on a PulseAudio
server of its own (when installed), which it ends when the test asks (a device that goes away).

usage: run_device_tests.py <dist dir> <test exe> <work dir> [gtest args for the run with sinks...]
(for instance --gtest_shuffle --gtest_random_seed=7: each test sets up what it needs, in any order)
"""
import http.server
import os
import shutil
import subprocess
import sys
import threading
import time

dist, exe, work = sys.argv[1], sys.argv[2], sys.argv[3]
extra = sys.argv[4:]


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


shutil.rmtree(work, ignore_errors=True)
home, empty_home, sinks, clips = (os.path.join(work, d) for d in ("home", "home-empty", "sinks", "clips"))
for d in (home, empty_home, sinks, clips):
    os.makedirs(d)

with open(os.path.join(home, ".asoundrc"), "w") as f:
    for name in ("!default", "speakers", "vcable", "added"):
        out = os.path.join(sinks, name.strip("!") + ".raw")
        f.write('pcm.%s { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % (name, out))
alsa_conf = os.path.join(work, "alsa.conf")
with open(alsa_conf, "w") as f:
    f.write('@hooks [ { func load files [ "~/.asoundrc" ] errors false } ]\npcm.null { type null }\n')

# Clips: a stereo tone pair, an mp3 of it (gapless LAME header, ID3v1 title), a sine on a
# spectrum bin, and the references the sink content is compared with.
sox = ["sox", "-q", "-D"]
run(sox + ["-n", "-r", "44100", "-c", "2", "-b", "16", os.path.join(clips, "tone.wav"),
           "synth", "0.8", "sine", "440", "sine", "1250", "vol", "0.3"])
run(sox + ["-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(clips, "bin16.wav"),
           "synth", "3", "sine", "2756.25", "vol", "0.5"])
run(sox + ["-n", "-r", "48000", "-c", "2", "-b", "16", os.path.join(clips, "low48.wav"),
           "synth", "0.5", "sine", "440", "sine", "1000", "vol", "0.25"])
run(["lame", "--quiet", "-b", "128", "--id3v1-only", "--tt", "SfxTitle", "--ta", "SfxArtist",
     os.path.join(clips, "tone.wav"), os.path.join(clips, "tone.mp3")])
run(sox + ["-n", "-r", "44100", "-c", "2", "-b", "16", os.path.join(clips, "long.wav"),
           "synth", "20", "sine", "300-3000", "vol", "0.3"])
run(["lame", "--quiet", "-b", "128", os.path.join(clips, "long.wav"), os.path.join(clips, "long.mp3")])
run(["mpg123", "-q", "-s", "-w", os.path.join(clips, "tone_mp3.wav"), os.path.join(clips, "tone.mp3")])
for src, ref in (("tone.wav", "tone_ref48.f32"), ("tone_mp3.wav", "tone_mp3_ref48.f32")):
    run(sox + [os.path.join(clips, src), "-r", "48000", "-e", "floating-point", "-b", "32", "-t", "raw",
               os.path.join(clips, ref), "rate", "-v"])

env = dict(os.environ)
env.update({
    "WINEDEBUG": "-all",
    # Wine's PulseAudio driver off for this run only (not "Audio"="alsa" in the shared prefix).
    "WINEDLLOVERRIDES": "mscoree=;mshtml=;winepulse.drv=d",
    "ALSA_CONFIG_PATH": alsa_conf,
    "BASS_DLL": win(os.path.join(dist, "plugins", "bass.dll")),
    "SFXBASS_SINKS": win(sinks),
    "SFXBASS_CLIPS": win(clips),
})
env.pop("PULSE_SERVER", None)


def list_sinks(names):
    """Lists the named sinks as Wine's ALSA outputs (the prefix's registry)."""
    reg = os.path.join(work, "audio.reg")
    hexed = ",".join("%02x" % c for c in "".join(n + "\0" for n in names).encode("ascii") + b"\0")
    with open(reg, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers\\winealsa.drv]\n"
                "\"ALSAOutputDevices\"=hex(7):%s\n" % hexed)
    run(["wine", "regedit", reg], env=dict(env, HOME=home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


list_sinks(["speakers", "vcable"])
# The library remembers the numbers it gave, per user: the first run numbers the sinks afresh.
subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\SfxBass", "/f"], env=dict(env, HOME=home),
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Handler(http.server.SimpleHTTPRequestHandler):
    """Serves the clips; under /slow/ at 128 KB/s, like a download that is still running.

    /stall/<stage>/<clip> answers up to a stage and then holds the connection, silent, until
    /release is asked for: "accept" sends nothing, "headers" half the headers, "probe" the headers
    and 1000 bytes, "body" the headers and the first 256 KB.
    """
    gate = threading.Event()  # set by /release; a new one then holds the next stalls

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=clips, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/release":
            Handler.gate.set()
            Handler.gate = threading.Event()
            self.send_response(200)
            self.send_header("Content-Length", "0")
            return self.end_headers()
        if self.path.startswith("/stall/"):
            return self.stall(*self.path.split("/")[2:4])
        if not self.path.startswith("/slow/"):
            return super().do_GET()
        path = os.path.join(clips, os.path.basename(self.path))
        if not os.path.exists(path):
            return self.send_error(404)
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            for at in range(0, len(data), 8192):
                self.wfile.write(data[at:at + 8192])
                self.wfile.flush()
                time.sleep(8192 / (128 * 1024))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client let go early

    def stall(self, stage, name):
        gate = Handler.gate
        data = open(os.path.join(clips, name), "rb").read()
        if stage == "headers":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n")
        elif stage in ("probe", "body"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:1000 if stage == "probe" else 256 * 1024])
        self.wfile.flush()
        gate.wait()
        self.close_connection = True


def run_on_pulse_server():
    """Runs the DeviceLoss tests with Wine on a PulseAudio null sink; ends the server when asked."""
    if not shutil.which("pulseaudio"):
        print("DeviceLoss: skipped, pulseaudio is not installed")
        return 0
    pulse_home = os.path.join(work, "home-pulse")
    runtime = os.path.join(pulse_home, "run")
    os.makedirs(runtime)
    pulse_env = dict(env, HOME=pulse_home, XDG_RUNTIME_DIR=runtime, PULSE_SERVER="unix:" + runtime + "/native",
                     WINEDLLOVERRIDES="mscoree=;mshtml=")
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "-L", "module-null-sink sink_name=stage rate=48000",
         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + runtime + "/native"],
        env=pulse_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ask = os.path.join(sinks, "end-sound-server")
    try:
        for _ in range(100):
            if os.path.exists(os.path.join(runtime, "native")):
                break
            time.sleep(0.05)
        test = subprocess.Popen(["wine", exe, "--gtest_filter=DeviceLoss.*"], env=pulse_env)
        while test.poll() is None:
            if server.poll() is None and os.path.exists(ask):
                server.kill()
            time.sleep(0.02)
        return test.returncode
    finally:
        if server.poll() is None:
            server.kill()
        server.wait()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
try:
    env["SFXBASS_HTTP"] = "http://127.0.0.1:%d/" % server.server_address[1]
    with_sinks = subprocess.run(["wine", exe, "--gtest_filter=-NoDevice.*:DeviceLoss.*:Remembered.*"] + extra,
                                env=dict(env, HOME=home))
    # A later run with one more sink, which the numbers remembered from the run above must not shift.
    list_sinks(["speakers", "vcable", "added"])
    remembered = subprocess.run(["wine", exe, "--gtest_filter=Remembered.*"], env=dict(env, HOME=home))
    list_sinks(["speakers", "vcable"])
    no_device = subprocess.run(["wine", exe, "--gtest_filter=NoDevice.*"], env=dict(env, HOME=empty_home))
    device_loss = run_on_pulse_server()
finally:
    Handler.gate.set()
    server.shutdown()
sys.exit(with_sinks.returncode or remembered.returncode or no_device.returncode or device_loss)
