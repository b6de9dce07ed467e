#!/usr/bin/env python3
"""Our loudness meter against ffmpeg's ebur128 filter on a table of generated signals.

Each signal is written as a 16-bit WAV file; ffmpeg (run natively) and our meter (the probe,
measuring through our bass.dll under Wine, as the panel does) read the same file. Integrated
loudness must agree within 0.3 LU and true peak within 0.3 dB.
usage: compare_loudness.py <loudness_probe.exe> <folder holding bass.dll>
"""
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import wave

TOLERANCE = 0.3


def sine(freq, db, seconds, rate, phase=0.0, fade=0.02):
    """A sine with a raised-cosine fade in and out: cut in or off abruptly, it would ring above its
    own peak once band-limited, by as much as each meter's interpolation makes of the step."""
    amp = 10 ** (db / 20)
    count = int(seconds * rate)
    ramp = int(fade * rate)
    out = []
    for n in range(count):
        edge = min(n, count - 1 - n)
        envelope = 0.5 - 0.5 * math.cos(math.pi * edge / ramp) if edge < ramp else 1.0
        out.append(envelope * amp * math.sin(2 * math.pi * freq * n / rate + phase))
    return out


def silence(seconds, rate):
    return [0.0] * int(seconds * rate)


def pink(db_rms, seconds, rate, seed):
    """Pink noise (Paul Kellet's filter on white noise), scaled to an RMS level."""
    rng = random.Random(seed)
    b = [0.0] * 7
    out = []
    for _ in range(int(seconds * rate)):
        w = rng.uniform(-1, 1)
        b[0] = 0.99886 * b[0] + w * 0.0555179
        b[1] = 0.99332 * b[1] + w * 0.0750759
        b[2] = 0.96900 * b[2] + w * 0.1538520
        b[3] = 0.86650 * b[3] + w * 0.3104856
        b[4] = 0.55000 * b[4] + w * 0.5329522
        b[5] = -0.7616 * b[5] - w * 0.0168980
        out.append(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362)
        b[6] = w * 0.115926
    rms = math.sqrt(sum(x * x for x in out) / len(out))
    scale = 10 ** (db_rms / 20) / rms
    return [x * scale for x in out]


def write_wav(path, rate, channels):
    """channels: a list of sample lists, one per channel, floats in [-1, 1]."""
    frames = bytearray()
    for samples in zip(*channels):
        for x in samples:
            frames += struct.pack('<h', max(-32768, min(32767, int(round(x * 32767)))))
    with wave.open(path, 'wb') as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def signals():
    """(name, rate, channels): each a signal the meter must read as ffmpeg does."""
    r48, r44 = 48000, 44100
    # A loud stretch between long silences: the absolute gate drops the silence. A quiet stretch
    # beside a loud one: the relative gate drops the quiet one.
    gated = silence(4, r44) + sine(1000, -20, 3, r44) + silence(6, r44)
    relative = sine(1000, -45, 5, r48) + sine(1000, -23, 5, r48) + sine(1000, -45, 5, r48)
    # fs/4 at 45 degrees: every sample lands at 0.707 of the crest, which lies between samples.
    between = sine(r48 / 4, -6, 2, r48, phase=math.pi / 4)
    between44 = sine(r44 / 4, -3, 2, r44, phase=math.pi / 4)
    left, right = sine(1000, -18, 3, r44), sine(440, -24, 3, r44)
    return [
        ('sine 1 kHz -23 dBFS stereo 48k', r48, [sine(1000, -23, 3, r48)] * 2),
        ('sine 1 kHz -23 dBFS mono 48k', r48, [sine(1000, -23, 3, r48)]),
        ('sine 100 Hz -10 dBFS stereo 44.1k', r44, [sine(100, -10, 3, r44)] * 2),
        ('sine 5 kHz -30 dBFS mono 44.1k', r44, [sine(5000, -30, 3, r44)]),
        ('sine 5 kHz -3 dBFS stereo 22.05k', 22050, [sine(5000, -3, 3, 22050)] * 2),
        ('sine 60 Hz -40 dBFS stereo 32k', 32000, [sine(60, -40, 3, 32000)] * 2),
        ('left 1 kHz -18, right 440 Hz -24, 44.1k', r44, [left, right]),
        ('pink noise -20 dBFS RMS stereo 44.1k', r44, [pink(-20, 4, r44, 1), pink(-20, 4, r44, 2)]),
        ('pink noise -35 dBFS RMS mono 48k', r48, [pink(-35, 4, r48, 3)]),
        ('tone between long silences 44.1k', r44, [gated] * 2),
        ('quiet, loud, quiet (relative gate) 48k', r48, [relative]),
        ('inter-sample peaks fs/4 48k', r48, [between] * 2),
        ('inter-sample peaks fs/4 44.1k mono', r44, [between44]),
    ]


def ffmpeg_figures(path):
    out = subprocess.run(['ffmpeg', '-hide_banner', '-nostats', '-i', path, '-af', 'ebur128=peak=true', '-f', 'null',
                          '-'], capture_output=True, text=True, check=True).stderr
    summary = out[out.rfind('Summary:'):]
    integrated = float(re.search(r'I:\s+(-?[\d.]+) LUFS', summary).group(1))
    peak = float(re.search(r'True peak:\s+Peak:\s+(-?[\d.]+) dBFS', summary, re.S).group(1))
    return integrated, peak


def windows_path(path):
    return 'Z:' + path.replace('/', '\\')


def main():
    probe, bass_folder = sys.argv[1], sys.argv[2]
    table = signals()
    failures = []
    with tempfile.TemporaryDirectory(prefix='loudness_') as work:
        paths = []
        for i, (name, rate, channels) in enumerate(table):
            path = os.path.join(work, f'signal{i}.wav')
            write_wav(path, rate, channels)
            paths.append(path)
        env = dict(os.environ, WINEDEBUG='-all')
        ours = subprocess.run(['wine', probe, windows_path(bass_folder)] + [windows_path(p) for p in paths],
                              capture_output=True, text=True, env=env, timeout=120)
        lines = ours.stdout.split('\n')
        if ours.returncode != 0 or len([l for l in lines if l.strip()]) != len(paths):
            print(ours.stdout, ours.stderr)
            sys.exit('the probe did not measure every signal')
        print(f'{"signal":42} {"ffmpeg I":>9} {"ours I":>9} {"ffmpeg TP":>10} {"ours TP":>9}')
        for (name, _, _), path, line in zip(table, paths, lines):
            ref_i, ref_tp = ffmpeg_figures(path)
            fields = line.split()
            our_i, our_tp = float(fields[0]), float(fields[1])
            print(f'{name:42} {ref_i:9.2f} {our_i:9.2f} {ref_tp:10.2f} {our_tp:9.2f}')
            if abs(our_i - ref_i) > TOLERANCE:
                failures.append(f'{name}: integrated {our_i:.2f} LUFS, ffmpeg {ref_i:.2f}')
            if abs(our_tp - ref_tp) > TOLERANCE:
                failures.append(f'{name}: true peak {our_tp:.2f} dBTP, ffmpeg {ref_tp:.2f}')
    for f in failures:
        print('FAIL', f)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
