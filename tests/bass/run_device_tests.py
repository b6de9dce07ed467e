#!/usr/bin/env python3
"""Runs bass_device_test.exe under Wine against ALSA file sinks.

Builds a HOME of its own with three named file sinks (default, speakers, vcable), an ALSA
configuration that reads only that HOME, Wine's registry entries that name the sinks and keep
Wine on ALSA, reference decodes of generated clips (sox, lame, mpg123), and a local http server. The named sinks are listed
in the prefix's registry; a HOME without them (every other test's) lists nothing more.
Then runs the test program once with the sinks and once with no device at all.

usage: run_device_tests.py <dist dir> <test exe> <work dir> [gtest args for the run with sinks...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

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
    for name in ("!default", "speakers", "vcable"):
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

reg = os.path.join(work, "audio.reg")
with open(reg, "w") as f:
    f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers\\winealsa.drv]\n"
            "\"ALSAOutputDevices\"=hex(7):73,70,65,61,6b,65,72,73,00,76,63,61,62,6c,65,00,00\n")
run(["wine", "regedit", reg], env=dict(env, HOME=home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", clips],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
try:
    line = server.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N ..."
    port = line.split(" port ")[1].split()[0]
    env["SFXBASS_HTTP"] = "http://127.0.0.1:%s/" % port
    with_sinks = subprocess.run(["wine", exe, "--gtest_filter=-NoDevice.*"] + extra, env=dict(env, HOME=home))
    no_device = subprocess.run(["wine", exe, "--gtest_filter=NoDevice.*"], env=dict(env, HOME=empty_home))
finally:
    server.kill()
    server.wait()
sys.exit(with_sinks.returncode or no_device.returncode)
