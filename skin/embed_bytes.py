#!/usr/bin/env python3
"""Writes a file's bytes as a C++ array so a static library can carry them into the program.

Usage: embed_bytes.py INPUT OUTPUT.cpp NAMESPACE ARRAY_NAME
"""
import sys


def main():
    src, dst, namespace, name = sys.argv[1:5]
    data = open(src, "rb").read()
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ",".join(str(b) for b in data[i:i + 20]) + ",")
    text = ("// Generated from %s; do not edit.\n#include <cstddef>\n\nnamespace %s {\n\n"
            "extern const unsigned char %s[];\nextern const size_t %sSize;\n"
            "const unsigned char %s[] = {\n%s\n};\nconst size_t %sSize = %d;\n\n}  // namespace %s\n"
            % (src.rsplit("/", 1)[-1], namespace, name, name, name, "\n".join(lines), name, len(data),
               namespace))
    with open(dst, "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
