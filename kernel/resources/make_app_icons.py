#!/usr/bin/env python3
"""Draws the application icon (a soft blue disc with a lighter calm wave)
at the sizes the application object uses, as appicon/calmora_WxW.png.
Plain Python (zlib + struct): no imaging library needed."""
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 96, 128, 256)
HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rows):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixel(x, y, n):
    cx = cy = (n - 1) / 2.0
    r = n * 0.46
    d = math.hypot(x - cx, y - cy)
    alpha = max(0.0, min(1.0, r - d + 0.5))
    if alpha == 0.0:
        return (0, 0, 0, 0)
    t = y / max(1, n - 1)
    base = (int(40 + 30 * t), int(90 + 40 * t), int(170 + 40 * t))
    wave = cy + math.sin((x / n) * 2 * math.pi) * n * 0.08
    if abs(y - wave) < max(1.0, n * 0.05):
        base = (210, 230, 250)
    return base + (int(255 * alpha),)


def main():
    out = os.path.join(HERE, "appicon")
    os.makedirs(out, exist_ok=True)
    for n in SIZES:
        rows = [[c for x in range(n) for c in pixel(x, y, n)] for y in range(n)]
        with open(os.path.join(out, "calmora_%dx%d.png" % (n, n)), "wb") as f:
            f.write(png(n, n, rows))


if __name__ == "__main__":
    main()
