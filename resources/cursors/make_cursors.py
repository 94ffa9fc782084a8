#!/usr/bin/env python3
"""Draws the tools' cursor images: an open and a closed hand (hot spot at
the image centre), three zoom lenses with the lens centre at (6, 6) and the
move tool's arrow with its tip at (1, 1). Shapes are filled white with a
one-pixel black outline so they read on any background.
Plain Python (zlib + struct): no imaging library needed."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
GLASS = (200, 225, 250, 110)


def png(width, height, rows):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(c for px in r for c in px) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(name, rows):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png(len(rows[0]), len(rows), rows))


def capsule(ax, ay, bx, by, r):
    """Inside test of a rounded stroke from a to b with radius r."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= r
    return inside


def outlined(n, shapes):
    """White shape with a black outline, from the union of inside tests."""
    inside = [[any(s(x + 0.5, y + 0.5) for s in shapes) for x in range(n)] for y in range(n)]

    def edge(x, y):
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            u, v = x + dx, y + dy
            if not (0 <= u < n and 0 <= v < n) or not inside[v][u]:
                return True
        return False
    return [[(BLACK if edge(x, y) else WHITE) if inside[y][x] else CLEAR for x in range(n)] for y in range(n)]


def hand(closed):
    n = 32
    shapes = [capsule(11, 19, 21, 19, 6), capsule(12, 24, 20, 24, 5)]  # palm
    if closed:
        # Curled fingers: a row of knuckles over the palm, thumb tucked in.
        shapes += [capsule(x, 13, x, 14, 2.4) for x in (10.5, 14, 17.5, 21)]
        shapes.append(capsule(7.5, 19, 9, 21, 2.4))
    else:
        for x, top in ((10.5, 8), (14, 5), (17.5, 5.5), (21, 8.5)):
            shapes.append(capsule(x, top, x, 17, 1.9))
        shapes.append(capsule(4.5, 14, 9, 21, 2.0))  # thumb
    rows = outlined(n, shapes)
    # Gaps between the fingers (the knuckles when closed) and, closed, the
    # fold of the fingers over the palm.
    for x in (12, 16, 19):
        for y in range(8, 16) if not closed else range(11, 16):
            if rows[y][x] == WHITE:
                rows[y][x] = BLACK
    if closed:
        for x in range(10, 22):
            if rows[16][x] == WHITE:
                rows[16][x] = BLACK
    return rows


def lens(sign):
    n = 32
    cx = cy = 6.5  # centre of pixel (6, 6)
    rows = [[CLEAR] * n for _ in range(n)]
    handle = capsule(11.5, 11.5, 20, 20, 2.2)
    for y in range(n):
        for x in range(n):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - cx, py - cy)
            if d <= 4.2:
                rows[y][x] = GLASS
            elif d <= 5.6:
                rows[y][x] = BLACK
            elif d <= 6.6:
                rows[y][x] = WHITE
            elif handle(px, py):
                rows[y][x] = BLACK
    for i in range(4, 9):
        if sign in ("+", "-"):
            rows[6][i] = BLACK
        if sign == "+":
            rows[i][6] = BLACK
    return rows


def move_arrow():
    n = 16
    # Arrow pointer with its tip on pixel (1, 1).
    poly = [(1, 1), (1, 13), (4.5, 10), (7, 15), (9, 14), (6.5, 9), (11, 9)]

    def in_poly(x, y):
        c = False
        for i in range(len(poly)):
            (x1, y1), (x2, y2) = poly[i], poly[i - 1]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                c = not c
        return c
    rows = outlined(n, [lambda x, y: in_poly(x, y)])
    rows[1][1] = BLACK  # the tip itself
    # A small four-way move mark at the lower right.
    for i in range(-2, 3):
        rows[12][13 + i] = BLACK
        rows[12 + i][13] = BLACK
    return rows


def main():
    write("HandOpen.png", hand(False))
    write("HandClose.png", hand(True))
    write("ZoomIn.png", lens("+"))
    write("ZoomOut.png", lens("-"))
    write("ZoomNone.png", lens(""))
    write("move_select_16x16.png", move_arrow())


if __name__ == "__main__":
    main()
