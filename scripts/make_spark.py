#!/usr/bin/env python3
"""Writes assets/Data/spark.png: a 64x64 RGBA soft white glow whose alpha falls off from the centre.

Run from anywhere: python3 scripts/make_spark.py [output.png]. Pure Python (zlib + struct), so the
output is byte-for-byte the same on every machine.
"""
import os
import struct
import sys
import zlib

SIZE = 64


def alpha_at(x, y):
    # Distance from the picture's centre (between the middle pixels) in units of the radius; squared
    # fall-off keeps a bright core and a soft rim that reaches 0 at the edge.
    centre = (SIZE - 1) / 2.0
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5 / (SIZE / 2.0)
    falloff = max(0.0, 1.0 - distance)
    return int(round(255 * falloff * falloff))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def spark_png():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type: none
        for x in range(SIZE):
            rows += bytes((255, 255, 255, alpha_at(x, y)))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "Data", "spark.png")
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as out:
        out.write(spark_png())
    print(target)


if __name__ == "__main__":
    main()
