#!/usr/bin/env python3
"""Draws the program's icon, two streams joining into one arrow on a blue tile, and writes it as
a Windows icon file with the sizes the shell asks for (BMP images up to 64 px, a PNG at 256).
Usage: make_icon.py OUT.ico [OUT.png]   (the optional PNG is the 256 px picture)"""
import math
import struct
import sys
import zlib

TILE = (0x2B, 0x57, 0x97)
ARROW = (0xFF, 0xFF, 0xFF)
SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SAMPLES = 4  # per pixel and axis


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_tile(x, y):
    r = 0.2
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    return 0 <= x <= 1 and 0 <= y <= 1 and math.hypot(x - cx, y - cy) <= r


def in_arrow(x, y):
    width = 0.065
    strokes = ((0.2, 0.24, 0.48, 0.5), (0.2, 0.76, 0.48, 0.5), (0.44, 0.5, 0.66, 0.5))
    if any(segment_distance(x, y, *s) <= width for s in strokes):
        return True
    # The head: a triangle pointing right.
    tip, back, half = 0.84, 0.6, 0.17
    return back <= x <= tip and abs(y - 0.5) <= half * (tip - x) / (tip - back)


def render(size):
    pixels = []
    for row in range(size):
        line = []
        for col in range(size):
            tile = arrow = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (col + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    if in_tile(x, y):
                        tile += 1
                        arrow += in_arrow(x, y)
            n = SAMPLES * SAMPLES
            alpha = tile / n
            if tile == 0:
                line.append((0, 0, 0, 0))
                continue
            mix = arrow / tile
            rgb = tuple(round(t * (1 - mix) + a * mix) for t, a in zip(TILE, ARROW))
            line.append(rgb + (round(alpha * 255),))
        pixels.append(line)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(c for p in line for c in p) for line in pixels)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for line in reversed(pixels) for p in line)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + b"\x00" * (mask_row * size)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, png(pixels) if size >= 256 else bmp(pixels)))
        if size == 256 and len(sys.argv) == 3:
            with open(sys.argv[2], "wb") as f:
                f.write(png(pixels))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
