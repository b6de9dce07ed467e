#!/usr/bin/python3
"""Draws the 35 intro frames: a stage-light burst around a microphone emblem and the name "音效助手".

Usage: make_frames.py OUT_DIR [--icon ICON_PATH]

Writes OUT_DIR/frame_01.png ... frame_35.png: 495 x 331 RGBA, only IHDR/IDAT/IEND, alpha in
multiples of 8 up to 248 (the desktop always shows through), the visible area growing outward from the
middle from frame to frame. Everything is computed from fixed numbers, so the output is the same on
every run.
"""
import math
import os
import random
import struct
import sys
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

W, H = 495, 331
CX, CY = W / 2, H / 2
FRAMES = 35
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
TITLE = "音效助手"
MAX_ALPHA = 248


def lut(stops):
    """256-entry table interpolated between (position 0..255, value) stops."""
    out = []
    for i in range(256):
        for (p0, v0), (p1, v1) in zip(stops, stops[1:]):
            if p0 <= i <= p1:
                f = 0 if p1 == p0 else (i - p0) / (p1 - p0)
                out.append(int(round(v0 + (v1 - v0) * f)))
                break
        else:
            out.append(stops[-1][1])
    return out


_TEMPLATE = None
_TEMPLATE_SIZE, _TEMPLATE_RADIUS = 1024, 384


def _template():
    """1024 x 1024 'L' image: distance from the middle, 255 at radius 384 and beyond."""
    global _TEMPLATE
    if _TEMPLATE is None:
        n, c = _TEMPLATE_SIZE, _TEMPLATE_SIZE / 2 - 0.5
        data = bytearray(n * n)
        for y in range(n):
            dy2 = (y - c) ** 2
            base = y * n
            for x in range(n):
                data[base + x] = min(255, int(255 * math.sqrt((x - c) ** 2 + dy2) / _TEMPLATE_RADIUS))
        _TEMPLATE = Image.frombytes("L", (n, n), bytes(data))
    return _TEMPLATE


def distance_field(ax, ay):
    """'L' image of the canvas: 0 at the middle, 255 on (and beyond) the ellipse of half-axes ax, ay."""
    gw = max(2, int(round(_TEMPLATE_SIZE * ax / _TEMPLATE_RADIUS)))
    gh = max(2, int(round(_TEMPLATE_SIZE * ay / _TEMPLATE_RADIUS)))
    grad = _template().resize((gw, gh), Image.BILINEAR)
    field = Image.new("L", (W, H), 255)
    field.paste(grad, (int(round(CX - gw / 2)), int(round(CY - gh / 2))))
    return field


def ease_out(t):
    return 1 - (1 - t) ** 3


def backdrop(t):
    """The glow of the stage light: violet at the rim, magenta, then a warm gold core."""
    d = distance_field(250 + 30 * t, 170 + 20 * t)
    r = d.point(lut([(0, 255), (40, 250), (110, 200), (190, 90), (255, 40)]))
    g = d.point(lut([(0, 214), (40, 170), (110, 60), (190, 24), (255, 10)]))
    b = d.point(lut([(0, 140), (40, 90), (110, 120), (190, 120), (255, 70)]))
    a = d.point(lut([(0, 235), (60, 200), (150, 150), (255, 110)]))
    return Image.merge("RGBA", (r, g, b, a))


_BEAM_FADE = None


def beam_fade():
    """Rays fade with distance from the light; the same for every frame, so drawn once."""
    global _BEAM_FADE
    if _BEAM_FADE is None:
        _BEAM_FADE = distance_field(280, 200).point(lut([(0, 255), (120, 200), (255, 0)]))
    return _BEAM_FADE


def beams(frame):
    """Light rays fanning out of the middle, slowly turning."""
    big = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(big)
    turn = frame * 1.6
    count = 12
    reach = 600
    for i in range(count):
        ang = math.radians(i * 360 / count + turn)
        half = math.radians(4.5 if i % 2 == 0 else 2.5)
        pts = [(CX, CY),
               (CX + reach * math.cos(ang - half), CY + reach * math.sin(ang - half)),
               (CX + reach * math.cos(ang + half), CY + reach * math.sin(ang + half))]
        draw.polygon(pts, fill=150 if i % 2 == 0 else 95)
    big = big.filter(ImageFilter.GaussianBlur(4))
    alpha = ImageChops.multiply(big, beam_fade())
    layer = Image.new("RGBA", (W, H), (255, 236, 190, 0))
    layer.putalpha(alpha)
    return layer


def rings(frame):
    """Sound waves leaving the microphone: thin cyan ellipses moving outward."""
    img = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(img)
    spacing = 34
    for i in range(8):
        r = 70 + ((frame * 6 + i * spacing) % (8 * spacing))
        strength = max(0, 220 - int(r * 0.55))
        if strength <= 0:
            continue
        rx, ry = r * 1.25, r * 0.9
        draw.ellipse((CX - rx, CY - 12 - ry, CX + rx, CY - 12 + ry), outline=strength, width=3)
    glow = img.filter(ImageFilter.GaussianBlur(5))
    alpha = ImageChops.add(img, glow)
    layer = Image.new("RGBA", (W, H), (120, 230, 255, 0))
    layer.putalpha(alpha)
    return layer


def sparkles(frame):
    """Small four-point stars that twinkle; positions fixed by a seeded generator."""
    rnd = random.Random(936)
    img = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(img)
    for _ in range(46):
        x, y = rnd.uniform(15, W - 15), rnd.uniform(15, H - 15)
        phase = rnd.uniform(0, 2 * math.pi)
        size = rnd.uniform(2.5, 6.5)
        level = 0.5 + 0.5 * math.sin(frame * 0.55 + phase)
        v = int(255 * level)
        if v < 30:
            continue
        s = size * (0.6 + 0.4 * level)
        draw.polygon([(x - s, y), (x - s * 0.2, y - s * 0.2), (x, y - s), (x + s * 0.2, y - s * 0.2),
                      (x + s, y), (x + s * 0.2, y + s * 0.2), (x, y + s), (x - s * 0.2, y + s * 0.2)],
                     fill=v)
    img = ImageChops.add(img, img.filter(ImageFilter.GaussianBlur(2)))
    layer = Image.new("RGBA", (W, H), (255, 250, 220, 0))
    layer.putalpha(img)
    return layer


def emblem_mask(scale):
    """The microphone emblem (white shape) as an 'L' mask of the canvas, drawn 4x and scaled down."""
    ss = 4
    img = Image.new("L", (W * ss, H * ss), 0)
    draw = ImageDraw.Draw(img)

    def box(x0, y0, x1, y1):
        return [(CX + (x0) * scale) * ss, (CY + (y0) * scale) * ss,
                (CX + (x1) * scale) * ss, (CY + (y1) * scale) * ss]

    lw = max(1, int(7 * scale * ss))
    # Head: a capsule with a grille of slots.
    draw.rounded_rectangle(box(-24, -98, 24, -20), radius=24 * scale * ss, fill=255)
    for gy in (-80, -68, -56, -44):
        draw.rounded_rectangle(box(-15, gy, 15, gy + 5), radius=2 * scale * ss, fill=0)
    # Holder (a U around the head), the neck and the base.
    draw.arc(box(-40, -80, 40, 2), start=0, end=180, fill=255, width=lw)
    draw.line(box(-40, -41, -40, -41)[:2] + box(-40, -58, -40, -58)[:2], fill=255, width=lw)
    draw.line(box(40, -41, 40, -41)[:2] + box(40, -58, 40, -58)[:2], fill=255, width=lw)
    draw.rectangle(box(-3.5, 1, 3.5, 22), fill=255)
    draw.rounded_rectangle(box(-28, 20, 28, 28), radius=4 * scale * ss, fill=255)
    return img.resize((W, H), Image.LANCZOS)


def title_mask(scale):
    font = ImageFont.truetype(FONT, max(8, int(round(46 * scale))))
    img = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(img)
    l, t, r, b = draw.textbbox((0, 0), TITLE, font=font)
    x = CX - (r - l) / 2 - l
    y = CY + 36 * scale - t
    draw.text((x, y), TITLE, font=font, fill=255)
    return img


def solid(color, alpha):
    layer = Image.new("RGBA", (W, H), color + (0,))
    layer.putalpha(alpha)
    return layer


def gold_fill(mask):
    """Gold from light (top) to deep amber (bottom) inside the mask."""
    grad = Image.linear_gradient("L").resize((W, H))
    r = grad.point(lut([(0, 255), (255, 255)]))
    g = grad.point(lut([(0, 246), (110, 216), (140, 190), (255, 150)]))
    b = grad.point(lut([(0, 200), (110, 120), (140, 80), (255, 40)]))
    layer = Image.merge("RGBA", (r, g, b, mask))
    return layer


def envelope(t):
    """Soft ellipse that bounds everything: it opens from the middle until it fills the window."""
    g = t ** 1.3
    ax = 150 + (330 - 150) * g
    ay = 106 + (236 - 106) * g
    d = distance_field(ax, ay)
    # Opaque inside, a soft rim, nothing outside the ellipse.
    return d.point(lut([(0, 255), (170, 255), (254, 40), (255, 0)]))


_EDGE = None


def edge_fade():
    """Fades everything out towards the window's border, so the full-grown picture has no hard rectangle."""
    global _EDGE
    if _EDGE is None:
        ramp = 26.0
        cols = [min(1.0, min(x + 0.5, W - x - 0.5) / ramp) for x in range(W)]
        rows = [min(1.0, min(y + 0.5, H - y - 0.5) / ramp) for y in range(H)]
        _EDGE = Image.new("L", (W, H))
        _EDGE.putdata([int(255 * (c * r) ** 0.8) for r in rows for c in cols])
    return _EDGE


def quantize_alpha(img):
    r, g, b, a = img.split()
    a = a.point([min(MAX_ALPHA, ((v + 4) // 8) * 8) for v in range(256)])
    # Colour in steps of 4: invisible in the moving glow, and a third smaller, so quicker to decode.
    step = [min(255, (v // 4) * 4 + 2) for v in range(256)]
    r, g, b = r.point(step), g.point(step), b.point(step)
    # Fully transparent pixels carry no colour: smaller files, nothing stray when premultiplied.
    keep = a.point([0 if v == 0 else 255 for v in range(256)])
    black = Image.new("L", (W, H), 0)
    r, g, b = (Image.composite(ch, black, keep) for ch in (r, g, b))
    return Image.merge("RGBA", (r, g, b, a))


def draw_frame(frame):
    t = (frame - 1) / (FRAMES - 1)
    img = backdrop(t)
    img = Image.alpha_composite(img, beams(frame))
    img = Image.alpha_composite(img, rings(frame))
    img = Image.alpha_composite(img, sparkles(frame))

    # The emblem lands with a small zoom over the first frames.
    pop = min(1.0, frame / 9)
    scale = 0.82 + 0.18 * ease_out(pop)
    mic = emblem_mask(scale)
    text = title_mask(scale)
    both = ImageChops.lighter(mic, text)
    halo = both.filter(ImageFilter.GaussianBlur(9)).point(lambda v: min(255, v * 2))
    img = Image.alpha_composite(img, solid((255, 120, 40), halo))
    img = Image.alpha_composite(img, solid((60, 10, 40), both.filter(ImageFilter.MaxFilter(5))))
    img = Image.alpha_composite(img, solid((255, 252, 240), mic))
    img = Image.alpha_composite(img, gold_fill(text))

    img.putalpha(ImageChops.multiply(ImageChops.multiply(img.getchannel("A"), envelope(t)), edge_fade()))
    return quantize_alpha(img)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(img):
    """RGBA 8-bit PNG with IHDR, one IDAT and IEND only; rows use the Sub filter."""
    raw = img.tobytes()
    stride = W * 4
    rows = bytearray()
    for y in range(H):
        row = raw[y * stride:(y + 1) * stride]
        rows.append(1)
        rows += row[:4]
        rows += bytes((row[i] - row[i - 4]) & 0xFF for i in range(4, stride))
    ihdr = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def make_icon(path):
    """Program icon: the microphone emblem on a round gold-violet badge."""
    size = 256
    badge = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(badge)
    d.ellipse((8, 8, size - 8, size - 8), fill=(110, 30, 120, 255), outline=(255, 200, 90, 255), width=14)
    mic = emblem_mask(1.0).crop((int(CX - 66), int(CY - 112), int(CX + 66), int(CY + 42)))
    mic = mic.resize((int(132 * 1.25), int(154 * 1.25)), Image.LANCZOS)
    white = Image.new("RGBA", mic.size, (255, 248, 230, 255))
    badge.paste(white, ((size - mic.size[0]) // 2, (size - mic.size[1]) // 2 + 4), mic)
    badge.save(path, sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (256, 256)])


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for frame in range(1, FRAMES + 1):
        data = encode_png(draw_frame(frame))
        with open(os.path.join(out_dir, "frame_%02d.png" % frame), "wb") as f:
            f.write(data)
    if len(argv) >= 4 and argv[2] == "--icon":
        make_icon(argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
