"""Turns effect_buttons.tsv into the rows of layout.cpp's effect button table.

Usage: make_effect_table.py <effect_buttons.tsv> <output .inc>
Each row becomes {page, top, number, "caption", left, width},. The output is UTF-8 like the sources;
the compiler turns the captions into GBK.
"""
import csv
import sys

COLUMNS = ["page", "top", "number", "caption", "left", "width"]


def read_rows(path):
    with open(path, encoding="utf-8", newline="") as source:
        lines = [line for line in source if line.strip() and not line.startswith("#")]
    reader = csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE)
    if reader.fieldnames != COLUMNS:
        sys.exit(f"{path}: the header must be {' '.join(COLUMNS)}, not {reader.fieldnames}")
    rows = list(reader)
    for number, row in enumerate(rows, 1):
        if None in row or any(value is None or value == "" for value in row.values()):
            sys.exit(f"{path}: button row {number} does not have {len(COLUMNS)} columns")
        if '"' in row["caption"] or "\\" in row["caption"]:
            sys.exit(f"{path}: button row {number}: a caption names a file, so it holds no quote or backslash")
        if not all(row[key].lstrip("-").isdigit() for key in COLUMNS if key != "caption"):
            sys.exit(f"{path}: button row {number}: page, top, number, left and width are whole numbers")
    return rows


def main():
    source, target = sys.argv[1], sys.argv[2]
    rows = read_rows(source)
    text = "// Made by make_effect_table.py from effect_buttons.tsv; edit that file instead.\n"
    text += "".join(f'{{{r["page"]}, {r["top"]}, {r["number"]}, "{r["caption"]}", {r["left"]}, {r["width"]}}},\n'
                    for r in rows)
    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main()
