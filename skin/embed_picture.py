#!/usr/bin/env python3
"""Writes a picture as C++ arrays so a static library can carry it into the program: the file's bytes, and
its decoded pixels (24-bit BGR rows, top-down, each padded to 4 bytes as a DIB wants them) with its width
and height, so a program can show it without running a decoder at start-up.

Usage: embed_picture.py INPUT NAMESPACE BYTES.cpp BYTES_NAME PIXELS.cpp PIXELS_NAME
"""
import sys

from PIL import Image


def write_array(dst, src, namespace, name, data, sizes):
    """Writes data as `const unsigned char name[]` followed by the given (suffix, C++ type, value) constants."""
    lines = []
    for i in range(0, len(data), 32):
        lines.append(",".join(str(b) for b in data[i:i + 32]) + ",")
    declarations = "".join("extern const %s %s%s;\n" % (kind, name, suffix) for suffix, kind, _ in sizes)
    definitions = "".join("const %s %s%s = %d;\n" % (kind, name, suffix, value) for suffix, kind, value in sizes)
    text = ("// Generated from %s; do not edit.\n#include <cstddef>\n\nnamespace %s {\n\n"
            "extern const unsigned char %s[];\n%sconst unsigned char %s[] = {\n%s\n};\n%s\n}  // namespace %s\n"
            % (src.rsplit("/", 1)[-1], namespace, name, declarations, name, "\n".join(lines), definitions,
               namespace))
    with open(dst, "w") as out:
        out.write(text)


def main():
    src, namespace, bytes_dst, bytes_name, pixels_dst, pixels_name = sys.argv[1:7]
    data = open(src, "rb").read()
    write_array(bytes_dst, src, namespace, bytes_name, data, [("Size", "size_t", len(data))])

    picture = Image.open(src).convert("RGB")
    width, height = picture.size
    raw = picture.tobytes("raw", "BGR")
    stride = (width * 3 + 3) // 4 * 4
    padding = b"\0" * (stride - width * 3)
    pixels = b"".join(raw[y * width * 3:(y + 1) * width * 3] + padding for y in range(height))
    write_array(pixels_dst, src, namespace, pixels_name, pixels,
                [("Width", "int", width), ("Height", "int", height)])


if __name__ == "__main__":
    main()
