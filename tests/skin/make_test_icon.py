#!/usr/bin/env python3
"""Writes a small two-size icon for the skin tests' executable. Usage: make_test_icon.py OUT.ico"""
import sys

from PIL import Image, ImageDraw

img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
ImageDraw.Draw(img).ellipse([2, 2, 29, 29], fill=(34, 202, 221, 255), outline=(20, 20, 60, 255))
img.save(sys.argv[1], format="ICO", sizes=[(16, 16), (32, 32)])
