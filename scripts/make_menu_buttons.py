#!/usr/bin/env python3
"""Writes the Kiosk's two menu buttons, kiosk/Data/Hide Menus.png and kiosk/Data/Show Menus.png.

Each is a 128x64 RGBA pill: a dark translucent face with a light rim, three menu bars, and a chevron
that points where the menus go (left to hide them, right to show them). Pure Python (zlib + struct),
so the output is the same on every machine. Run: python3 scripts/make_menu_buttons.py [folder]
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 128, 64
RADIUS = 30.0
RIM = 3.0
FACE = (24, 40, 72, 200)
LIGHT = (235, 240, 250, 255)


def inside_pill(x, y, inset):
    # Distance outside a capsule whose straight part runs between the two end circles.
    cx = min(max(x, RADIUS + 2), WIDTH - RADIUS - 2)
    cy = HEIGHT / 2.0
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 <= RADIUS - inset


def on_bars(x, y):
    # Three bars of the menu sign on the left half.
    if not 20 <= x < 56:
        return False
    return any(top <= y < top + 6 for top in (19, 29, 39))


def on_chevron(x, y, pointing_left):
    # Two strokes meeting at the tip, 5 pixels thick.
    tip_x, mid_y = (70, 32) if pointing_left else (100, 32)
    dx = (x - tip_x) if pointing_left else (tip_x - x)
    return 0 <= dx <= 30 and abs(abs(y - mid_y) - dx * 0.55) <= 3.0 and abs(y - mid_y) <= 16


def pixel(x, y, pointing_left):
    if not inside_pill(x + 0.5, y + 0.5, 0.0):
        return (0, 0, 0, 0)
    if not inside_pill(x + 0.5, y + 0.5, RIM):
        return LIGHT
    if on_bars(x, y) or on_chevron(x, y, pointing_left):
        return LIGHT
    return FACE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def button_png(pointing_left):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type: none
        for x in range(WIDTH):
            rows += bytes(pixel(x, y, pointing_left))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "kiosk", "Data")
    os.makedirs(folder, exist_ok=True)
    for name, pointing_left in (("Hide Menus.png", True), ("Show Menus.png", False)):
        target = os.path.join(folder, name)
        with open(target, "wb") as out:
            out.write(button_png(pointing_left))
        print(target)


if __name__ == "__main__":
    main()
