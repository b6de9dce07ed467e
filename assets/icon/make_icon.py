"""Draws the application icon: a speaker with sound waves on a rounded stage-blue tile.

Sizes up to 64 pixels are stored as plain 32-bit bitmaps and only the 256-pixel one as PNG, as
Windows' own icons do: loading a PNG-compressed entry makes the system start an image decoder,
which cost the panel about 10 ms of its start for the two icons it loads.
"""
import io
import struct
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


SIZES = [16, 24, 32, 48, 64, 256]


def bitmap_entry(img):
    """An icon entry as a 32-bit bottom-up DIB (height doubled for the mask) with its AND mask."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    r, g, b, a = img.split()
    bgra = Image.merge("RGBA", (b, g, r, a)).transpose(Image.FLIP_TOP_BOTTOM).tobytes()
    # The alpha channel decides; the mask marks the fully transparent pixels, for systems that
    # draw with the mask alone. Its rows are padded to 32 bits.
    stride = (w + 31) // 32 * 4
    mask = bytearray()
    alpha = bgra[3::4]
    for y in range(h):
        row = bytearray(stride)
        for x in range(w):
            if alpha[y * w + x] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bgra + bytes(mask)


def main():
    out = sys.argv[1]
    # Pillow shrinks the drawing to each size; its own ICO writer stores every size as PNG, so the
    # images are taken from it and the small ones written again as bitmaps.
    packed = io.BytesIO()
    draw().save(packed, format="ICO", sizes=[(n, n) for n in SIZES])
    packed.seek(0)
    icon = Image.open(packed)
    entries = []
    for n in SIZES:
        icon.size = (n, n)
        img = icon.copy().convert("RGBA")
        if n < 256:
            data = bitmap_entry(img)
        else:
            png = io.BytesIO()
            img.save(png, format="PNG")
            data = png.getvalue()
        entries.append((n, data))
    offset = 6 + 16 * len(entries)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(entries)))
        for n, data in entries:
            f.write(struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset))
            offset += len(data)
        for _, data in entries:
            f.write(data)


if __name__ == "__main__":
    main()
