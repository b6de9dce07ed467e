#!/usr/bin/env python3
"""Draws the main window's background picture (470 x 610 JPEG) for a stage host's effect panel.

Deterministic: no randomness, fixed drawing order and JPEG settings, so every build embeds the
same bytes. Usage: make_background.py OUTPUT.jpg [FONT.ttc]
"""
import math
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 470, 610
TITLE = "音效助手"
SUBTITLE = "STAGE  SOUND  PANEL"
DEFAULT_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def gradient():
    # Deep night blue at the top to violet at the bottom: dark enough for light captions.
    top, middle, bottom = (10, 14, 38), (28, 20, 66), (48, 18, 72)
    img = Image.new("RGB", (WIDTH, HEIGHT))
    px = img.load()
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        row = lerp(top, middle, t / 0.55) if t < 0.55 else lerp(middle, bottom, (t - 0.55) / 0.45)
        for x in range(WIDTH):
            # A slight vignette towards the sides keeps the middle bright.
            edge = abs(x - WIDTH / 2) / (WIDTH / 2)
            k = 1.0 - 0.25 * edge * edge
            px[x, y] = tuple(int(c * k) for c in row)
    return img


def beams():
    # Soft stage-light cones from two spots above the window.
    layer = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for src_x, spread, colour in ((70, 150, (70, 90, 170)), (400, 170, (120, 60, 150)),
                                   (235, 110, (60, 110, 150))):
        draw.polygon([(src_x - 6, -10), (src_x + 6, -10),
                      (src_x + spread, HEIGHT), (src_x - spread, HEIGHT)], fill=colour)
    layer = layer.filter(ImageFilter.GaussianBlur(28))
    # Beams fade out downwards.
    fade = Image.linear_gradient("L").resize((WIDTH, HEIGHT)).point(lambda v: 255 - v)
    return Image.composite(layer, Image.new("RGB", layer.size), fade)


def sound_wave(img):
    # A thin sound-wave band under the title, in the accent cyan.
    draw = ImageDraw.Draw(img, "RGBA")
    base_y = 64
    for line, (amp, alpha) in enumerate(((9, 150), (6, 90), (13, 50))):
        pts = []
        for x in range(0, WIDTH + 1, 2):
            env = math.sin(math.pi * x / WIDTH) ** 2
            y = base_y + amp * env * math.sin(x / (11.0 + 3 * line) + line)
            pts.append((x, y))
        draw.line(pts, fill=(34, 202, 221, alpha), width=1)
    # Equaliser bars at the bottom edge, behind the link buttons.
    for i in range(0, WIDTH, 10):
        h = 10 + 22 * abs(math.sin(i * 0.07)) * abs(math.cos(i * 0.023))
        draw.rectangle([i + 1, HEIGHT - h, i + 7, HEIGHT], fill=(34, 202, 221, 38))


def title(img, font_path):
    draw = ImageDraw.Draw(img, "RGBA")
    font = ImageFont.truetype(font_path, 28)
    small = ImageFont.truetype(font_path, 10)
    x, y = 24, 30
    glow = Image.new("L", img.size, 0)
    ImageDraw.Draw(glow).text((x, y), TITLE, font=font, fill=255)
    glow = glow.filter(ImageFilter.GaussianBlur(4))
    img.paste(Image.new("RGB", img.size, (34, 202, 221)), (0, 0),
              glow.point(lambda v: v * 2 // 3))
    draw.text((x, y), TITLE, font=font, fill=(240, 244, 255, 255))
    draw.text((x + 128, y + 14), SUBTITLE, font=small, fill=(190, 200, 235, 200))


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_background.py OUTPUT.jpg [FONT.ttc]")
    font_path = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_FONT
    img = ImageChops.add(gradient(), beams())
    sound_wave(img)
    title(img, font_path)
    img.save(sys.argv[1], "JPEG", quality=90, optimize=False, progressive=False, subsampling=0)


if __name__ == "__main__":
    main()
