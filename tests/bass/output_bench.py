#!/usr/bin/env python3
"""Runs output_bench.exe (64-bit build figures here) on a PulseAudio server of its own with one sink,
"stage", Wine's default output, unloading and loading the sink when the benchmark asks.

usage: tests/bass/output_bench.py <build dir> [seconds]   (with WINEPREFIX set, e.g. by /work/briefs/devenv.sh)
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from pulse import PulseServer, clear_wine_default_output, fix_endpoint_ids, set_wine_default_output  # noqa: E402

build = os.path.abspath(sys.argv[1])
seconds = sys.argv[2] if len(sys.argv) > 2 else "20"


def win(path):
    return "Z:" + path.replace("/", "\\")


server = PulseServer()
env = dict(server.env(), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=", LC_ALL="C")
try:
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "click.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", clip, "synth", "0.05", "sine", "1000",
                        "vol", "0.3"], check=True)
        long_clip = os.path.join(work, "long.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", long_clip, "synth", "10", "sine", "500",
                        "vol", "0.3"], check=True)
        fix_endpoint_ids(env, ["stage"])
        set_wine_default_output(env, "stage")
        server.load_sink("stage", "Stage")
        bench = subprocess.Popen(["wine", os.path.join(build, "tests", "bass", "bench", "output_bench.exe"),
                                  win(os.path.join(build, "dist", "plugins", "bass.dll")), win(clip), win(long_clip),
                                  seconds],
                                 env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        for line in bench.stdout:
            if line.startswith("ask unload"):
                server.unload_sink("stage")
            elif line.startswith("ask load"):
                server.load_sink("stage", "Stage")
            else:
                print(line, end="", flush=True)
                continue
            bench.stdin.write("done\n")
            bench.stdin.flush()
        sys.exit(bench.wait())
finally:
    clear_wine_default_output(env)
    server.close()
