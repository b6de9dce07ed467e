"""Draws the application icon: a speaker with sound waves on a rounded stage-blue tile."""
import sys
from PIL import Image, ImageDraw

SIZE = 256


def draw(size=SIZE):
    scale = 4  # draw large and shrink, for smooth edges
    s = size * scale
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # Tile: vertical gradient from deep blue to violet.
    tile = Image.new("RGBA", (s, s))
    td = ImageDraw.Draw(tile)
    for y in range(s):
        t = y / (s - 1)
        td.line([(0, y), (s, y)], fill=(int(34 + 90 * t), int(70 - 40 * t), int(200 - 30 * t), 255))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, s - 1, s - 1], radius=s // 5, fill=255)
    img.paste(tile, (0, 0), mask)
    # Speaker body and cone.
    u = s / 16
    d.rectangle([3 * u, 6 * u, 6 * u, 10 * u], fill=(255, 255, 255, 255))
    d.polygon([(6 * u, 6 * u), (9.5 * u, 3 * u), (9.5 * u, 13 * u), (6 * u, 10 * u)], fill=(255, 255, 255, 255))
    # Sound waves in the accent gold.
    for i, r in enumerate((2.2, 3.6, 5.0)):
        box = [9.5 * u - r * u, 8 * u - r * u, 9.5 * u + r * u, 8 * u + r * u]
        d.arc(box, start=-45, end=45, fill=(255, 214, 90, 255 - 40 * i), width=int(0.7 * u))
    return img.resize((size, size), Image.LANCZOS)


def main():
    out = sys.argv[1]
    draw().save(out, format="ICO", sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (256, 256)])


if __name__ == "__main__":
    main()
