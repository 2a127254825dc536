#!/usr/bin/env python3
"""Turns the window's own picture (an uncompressed 32-bit BMP, rows top-down or bottom-up) into
an RGB PNG, with nothing but the standard library. Usage: bmp_to_png.py IN.bmp OUT.png"""
import struct
import sys
import zlib


def read_bmp(data):
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError("not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 32 or compression != 0 or width <= 0 or height == 0:
        raise ValueError(f"unsupported BMP: {bits} bits, compression {compression}")
    rows = abs(height)
    if len(data) < offset + width * rows * 4:
        raise ValueError("BMP shorter than its header says")
    lines = []
    for y in range(rows):
        start = offset + y * width * 4
        bgrx = data[start:start + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = bgrx[2::4]
        rgb[1::3] = bgrx[1::4]
        rgb[2::3] = bgrx[0::4]
        lines.append(bytes(rgb))
    if height > 0:  # bottom-up rows
        lines.reverse()
    return width, rows, lines


def png(width, height, lines):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + line for line in lines)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        width, height, lines = read_bmp(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(png(width, height, lines))


if __name__ == "__main__":
    main()
