#!/usr/bin/env python3
"""Writes noisy-gradient.png, the sample document ./run.sh uses: a 160 x 120
8-bit RGB gradient with a few shapes and deterministic grain, made with the
standard library only. Run it from this folder to remake the file."""
import struct
import zlib

W, H = 160, 120


def grain(x, y, c):
    # A small integer hash: the same grain on every machine.
    n = (x * 374761393 + y * 668265263 + c * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n >> 16) & 0x1F) - 16


def pixel(x, y):
    r = 40 + 180 * x // (W - 1)
    g = 60 + 150 * y // (H - 1)
    b = 200 - 120 * x // (W - 1)
    if (x - 50) ** 2 + (y - 60) ** 2 < 30 ** 2:
        r, g, b = 230, 200, 60
    if 100 <= x < 140 and 30 <= y < 90:
        r, g, b = 70, 90, 160
    return [max(0, min(255, v + grain(x, y, i))) for i, v in enumerate((r, g, b))]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + bytes(v for x in range(W) for v in pixel(x, y)) for y in range(H))
png = (b"\x89PNG\r\n\x1a\n"
       + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9))
       + chunk(b"IEND", b""))
with open("noisy-gradient.png", "wb") as f:
    f.write(png)
