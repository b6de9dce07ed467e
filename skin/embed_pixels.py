#!/usr/bin/env python3
"""Writes a picture's decoded pixels as a C++ array (24-bit BGR rows, top-down, each padded to
4 bytes as a DIB wants them) with its width and height, so a program can show it without running
a decoder at start-up.

Usage: embed_pixels.py INPUT OUTPUT.cpp NAMESPACE ARRAY_NAME
"""
import sys

from PIL import Image


def main():
    src, dst, namespace, name = sys.argv[1:5]
    picture = Image.open(src).convert("RGB")
    width, height = picture.size
    raw = picture.tobytes("raw", "BGR")
    stride = (width * 3 + 3) // 4 * 4
    padding = b"\0" * (stride - width * 3)
    data = b"".join(raw[y * width * 3:(y + 1) * width * 3] + padding for y in range(height))
    lines = []
    for i in range(0, len(data), 32):
        lines.append(",".join(str(b) for b in data[i:i + 32]) + ",")
    text = ("// Generated from %s; do not edit.\n#include <cstddef>\n\nnamespace %s {\n\n"
            "extern const unsigned char %s[];\nextern const int %sWidth;\nextern const int %sHeight;\n"
            "const unsigned char %s[] = {\n%s\n};\nconst int %sWidth = %d;\nconst int %sHeight = %d;\n\n"
            "}  // namespace %s\n"
            % (src.rsplit("/", 1)[-1], namespace, name, name, name, name, "\n".join(lines), name, width, name,
               height, namespace))
    with open(dst, "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
