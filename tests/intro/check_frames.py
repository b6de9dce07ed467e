#!/usr/bin/python3
"""Checks the generated intro frames: chunk list, header, alpha rule, all distinct, visible area growing.

Usage: check_frames.py DIST_DIR FRAME_DIR
"""
import hashlib
import os
import struct
import sys
import zlib

from PIL import Image

W, H = 495, 331


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, out = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 4:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in %r" % kind)
        out.append((kind.decode("latin-1"), data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return out


def main():
    frame_dir = sys.argv[2]
    errors = []
    areas, boxes, digests = [], [], {}
    for k in range(1, 36):
        name = "frame_%02d.png" % k
        data = open(os.path.join(frame_dir, name), "rb").read()
        try:
            found = chunks(data)
        except ValueError as e:
            errors.append("%s: %s" % (name, e))
            continue
        kinds = [kind for kind, _ in found]
        if kinds[0] != "IHDR" or kinds[-1] != "IEND" or set(kinds[1:-1]) != {"IDAT"}:
            errors.append("%s: chunks %s, expected IHDR, IDAT..., IEND" % (name, kinds))
        header = struct.unpack(">IIBBBBB", found[0][1])
        if header != (W, H, 8, 6, 0, 0, 0):
            errors.append("%s: IHDR %s, expected %s" % (name, header, (W, H, 8, 6, 0, 0, 0)))
        img = Image.open(os.path.join(frame_dir, name))
        img.load()
        alpha = img.getchannel("A")
        hist = alpha.histogram()
        bad = [v for v in range(256) if hist[v] and (v % 8 or v > 248)]
        if bad:
            errors.append("%s: alpha values %s (expected multiples of 8 up to 248)" % (name, bad[:8]))
        areas.append(sum(hist[1:]))
        boxes.append(alpha.getbbox())
        digest = hashlib.sha256(img.tobytes()).hexdigest()
        if digest in digests:
            errors.append("%s: same picture as frame %d" % (name, digests[digest]))
        digests[digest] = k
    if len(areas) == 35:
        for k in range(1, 35):
            if areas[k] < areas[k - 1]:
                errors.append("frame %d: visible area %d shrank from %d" % (k + 1, areas[k], areas[k - 1]))
        if areas[34] < 2 * areas[0]:
            errors.append("visible area grew only from %d to %d" % (areas[0], areas[34]))
        for k, (x0, y0, x1, y1) in enumerate(boxes, 1):
            cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
            if abs(cx - W / 2) > 20 or abs(cy - H / 2) > 20:
                errors.append("frame %d: visible box %s not around the middle" % (k, (x0, y0, x1, y1)))
        first, last = boxes[0], boxes[34]
        if not (last[0] <= first[0] and last[1] <= first[1] and last[2] >= first[2] and last[3] >= first[3]):
            errors.append("frame 35 box %s does not contain frame 1 box %s" % (last, first))
    print("visible pixels: frame 1 %.0f%%, frame 18 %.0f%%, frame 35 %.0f%%" %
          tuple(100.0 * areas[i] / (W * H) for i in (0, 17, 34)) if len(areas) == 35 else "frames missing")
    for e in errors:
        print("FAIL:", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
