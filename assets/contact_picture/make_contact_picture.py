"""Draws the picture of the contact link (图片框3): a 74 x 22 8-bit BMP, a small badge with a
letter, a speech bubble and the word CONTACT in a pixel font drawn here."""
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 74, 22

# Pixel letters 5 high, one string per row.
GLYPHS = {
    "C": ["111", "100", "100", "100", "111"],
    "O": ["111", "101", "101", "101", "111"],
    "N": ["1001", "1101", "1011", "1001", "1001"],
    "T": ["111", "010", "010", "010", "010"],
    "A": ["010", "101", "111", "101", "101"],
}

BADGE_TOP = (58, 96, 190)
BADGE_BOTTOM = (34, 58, 140)
OUTLINE = (22, 36, 96)
WHITE = (255, 255, 255)
GOLD = (255, 214, 90)


def draw_text(d, text, left, top, scale, colour):
    x = left
    for letter in text:
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    d.rectangle([x + col * scale, top + row * scale, x + col * scale + scale - 1,
                                 top + row * scale + scale - 1], fill=colour)
        x += (len(GLYPHS[letter][0]) + 1) * scale
    return x


def text_width(text):
    return sum(len(GLYPHS[letter][0]) + 1 for letter in text) - 1


def draw():
    # A picture box shows every pixel, so the badge fills it: a vertical gradient in an outline.
    img = Image.new("RGB", (WIDTH, HEIGHT))
    d = ImageDraw.Draw(img)
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        d.line([(0, y), (WIDTH, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(BADGE_TOP, BADGE_BOTTOM)))
    d.rectangle([0, 0, WIDTH - 1, HEIGHT - 1], outline=OUTLINE)
    # A letter: white envelope with its flap.
    d.rectangle([5, 6, 19, 15], fill=WHITE, outline=OUTLINE)
    d.line([(5, 6), (12, 11), (19, 6)], fill=OUTLINE)
    # A speech bubble beside it, gold with three dots.
    d.ellipse([15, 2, 25, 9], fill=GOLD, outline=OUTLINE)
    d.polygon([(17, 8), (16, 11), (20, 9)], fill=GOLD)
    for x in (18, 20, 22):
        d.point((x, 5), fill=OUTLINE)
    # CONTACT, one pixel between letters, centred in what is left beside the icon.
    draw_text(d, "CONTACT", 28 + (WIDTH - 28 - text_width("CONTACT")) // 2, (HEIGHT - 5) // 2, 1, WHITE)
    # 8 bits per pixel with its own palette, no dithering, so the colours stay as drawn.
    return img.quantize(colors=64, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_contact_picture.py <out.bmp>")
    picture = draw()
    assert picture.size == (WIDTH, HEIGHT) and picture.mode == "P"
    picture.save(sys.argv[1], format="BMP")


if __name__ == "__main__":
    main()
