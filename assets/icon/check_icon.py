"""Checks the built icon file: every size present, the small ones as 32-bit bitmaps whose pixels,
mask and orientation agree with the 256-pixel PNG entry, that one as PNG.

Usage: check_icon.py <app.ico>
"""
import io
import struct
import sys
from PIL import Image, ImageChops, ImageStat

EXPECTED_SIZES = [16, 24, 32, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def entries(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), f"not an icon file: {reserved}, {kind}"
    for i in range(count):
        w, h, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        assert offset + length <= len(data), f"entry {i} runs past the end of the file"
        yield (w or 256), (h or 256), bits, data[offset:offset + length]


def decode_bitmap(size, blob):
    """The entry's pixels as RGBA, read from its own header, colour rows and mask."""
    header_size, w, h, planes, bits = struct.unpack_from("<IiiHH", blob, 0)
    assert (header_size, w, h, planes, bits) == (40, size, 2 * size, 1, 32), f"{size}: header {w}x{h}, {bits} bits"
    mask_stride = (size + 31) // 32 * 4
    assert len(blob) == 40 + size * size * 4 + size * mask_stride, f"{size}: {len(blob)} bytes"
    colour = blob[40:40 + size * size * 4]
    image = Image.frombytes("RGBA", (size, size), colour)
    b, g, r, a = image.split()
    image = Image.merge("RGBA", (r, g, b, a)).transpose(Image.FLIP_TOP_BOTTOM)
    mask = blob[40 + size * size * 4:]
    for y in range(size):
        row = mask[(size - 1 - y) * mask_stride:]
        for x in range(size):
            masked = bool(row[x // 8] & (0x80 >> (x % 8)))
            transparent = image.getpixel((x, y))[3] == 0
            assert masked == transparent, f"{size}: mask bit at {x},{y} is {masked}, alpha says {transparent}"
    return image


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    found = list(entries(data))
    assert [w for w, _, _, _ in found] == EXPECTED_SIZES, f"sizes {[w for w, _, _, _ in found]}"
    big = next(blob for w, _, _, blob in found if w == 256)
    assert big.startswith(PNG_SIGNATURE), "the 256-pixel entry is not PNG"
    reference = Image.open(io.BytesIO(big)).convert("RGBA")
    for w, h, bits, blob in found:
        if w == 256:
            continue
        assert (h, bits) == (w, 32), f"{w}: {h} high, {bits} bits"
        assert not blob.startswith(PNG_SIGNATURE), f"{w}: stored as PNG"
        image = decode_bitmap(w, blob)
        # The shrunk drawing differs from the big one's shrink only by filtering: a swapped channel,
        # a flipped or shifted picture would differ by far more.
        difference = ImageStat.Stat(ImageChops.difference(image, reference.resize((w, w), Image.LANCZOS))).mean
        assert max(difference) < 12, f"{w}: differs from the 256-pixel entry by {difference}"
        # Rounded corners, and the tile's gradient runs from blue at the top to violet at the bottom.
        top, bottom = image.getpixel((w // 2, 1)), image.getpixel((w // 2, w - 2))
        assert image.getpixel((0, 0))[3] < 8, f"{w}: the corner is not transparent"
        assert top[3] == bottom[3] == 255 and bottom[0] > top[0] + 40, f"{w}: top {top}, bottom {bottom}"
    print(f"icon: {len(found)} entries checked")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        print(f"icon check failed: {failure}")
        sys.exit(1)
