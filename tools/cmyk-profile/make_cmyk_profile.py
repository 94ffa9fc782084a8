#!/usr/bin/python3
"""Writes the program's built-in CMYK profile (the resource ":/profile/cmyk.icc").

A version 2 output profile ('prtr', CMYK, Lab connection space) with lut16
tables A2B0-A2B2 (one shared table), B2A0-B2A2 (one shared table) and 'gamt',
plus 'wtpt' and 'cprt'. It has no 'desc' and no 'dmdd': the engine adds
"CMYK virtual profile" and "CMYK built-in" when it loads it.

Ink model (deliberately simple, not a press characterisation):
- Paper reflects P = 0.94 in each of three bands (red, green, blue).
- Cyan, magenta and yellow each absorb their own band: band reflectance
  (1 - 0.96 x ink); black absorbs all bands: (1 - 0.94 x K). Bands multiply:
  r = P (1 - 0.96 C)(1 - 0.94 K), likewise g with M and b with Y.
- The bands are linear RGB with the sRGB primaries adapted to D50; Lab is
  computed against D50.
- Separation (B2A): Lab to linear RGB, the cyan, magenta and yellow that
  paper and inks would need without black, then grey-component replacement:
  K = 0.9 x max(0, (grey - 0.2) / 0.8) with grey the smallest of the three,
  the colour inks recomputed under that black, and a total-ink limit of
  300 %: when C + M + Y + K exceeds 3, C, M and Y are scaled down.
- Gamut ('gamt'): 0 where the separation reproduces the colour within
  Delta E 5, 0xFFFF elsewhere.
With --xyz the same ink model is written with an XYZ connection space
(header PCS 'XYZ ', lut16 XYZ encoding: 1.0 = 0x8000 on the connection
side), for tests of CMYK output profiles of that kind.
Usage: make_cmyk_profile.py [--xyz] <output file>
"""
import struct
import sys

P = 0.94
M = [[0.4360747, 0.3850649, 0.1430804],
     [0.2225045, 0.7168786, 0.0606169],
     [0.0139322, 0.0971045, 0.7141733]]
D50 = (0.9642, 1.0, 0.8249)


def inv3(m):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]


MI = inv3(M)


def mul(m, v):
    return [sum(m[r][k] * v[k] for k in range(3)) for r in range(3)]


def f(t):
    return t ** (1 / 3) if t > (24 / 116) ** 3 else t * 841 / 108 + 16 / 116


def finv(t):
    return t ** 3 if t > 24 / 116 else (t - 16 / 116) * 108 / 841


def xyz_to_lab(x):
    fx, fy, fz = (f(x[i] / D50[i]) for i in range(3))
    return (116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz))


def lab_to_xyz(lab):
    L, a, b = lab
    fy = (L + 16) / 116
    return [finv(fy + a / 500) * D50[0], finv(fy) * D50[1], finv(fy - b / 200) * D50[2]]


def cmyk_to_lab(c, m, y, k):
    black = 1 - 0.94 * k
    rgb = [P * (1 - 0.96 * c) * black, P * (1 - 0.96 * m) * black, P * (1 - 0.96 * y) * black]
    return xyz_to_lab(mul(M, rgb))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lab_to_cmyk(lab):
    rgb = [clamp(v, 1e-6, P) / P for v in mul(MI, lab_to_xyz(lab))]
    need = [clamp((1 - t) / 0.96) for t in rgb]
    grey = min(need)
    k = 0.9 * max(0.0, (grey - 0.2) / 0.8)
    black = 1 - 0.94 * k
    cmy = [clamp((1 - t / black) / 0.96) if black > 0 else 1.0 for t in rgb]
    total = sum(cmy) + k
    if total > 3.0 and sum(cmy) > 0:
        s = (3.0 - k) / sum(cmy)
        cmy = [v * s for v in cmy]
    return cmy + [k]


def enc_lab(lab):
    L, a, b = lab
    q = lambda v: max(0, min(65535, int(round(v))))
    return [q(L * 652.8), q((a + 128) * 256), q((b + 128) * 256)]


def dec_lab(v):
    return (v[0] * 100 / 65280, v[1] / 256 - 128, v[2] / 256 - 128)


u8 = lambda v: struct.pack(">B", v)
u16 = lambda v: struct.pack(">H", v)
u32 = lambda v: struct.pack(">I", v)
s15 = lambda v: struct.pack(">i", int(round(v * 65536)))


def lut16(inputs, outputs, points, sample):
    body = b"mft2" + b"\0" * 4 + u8(inputs) + u8(outputs) + u8(points) + b"\0"
    body += b"".join(s15(1.0 if i % 4 == 0 else 0.0) for i in range(9))
    body += u16(2) + u16(2)
    body += (u16(0) + u16(65535)) * inputs
    nodes = points ** inputs
    for n in range(nodes):
        idx, rest = [], n
        for _ in range(inputs):
            idx.append(rest % points)
            rest //= points
        idx.reverse()  # the first input varies slowest
        body += b"".join(u16(v) for v in sample([int(round(i * 65535 / (points - 1))) for i in idx]))
    body += (u16(0) + u16(65535)) * outputs
    return body


XYZ_PCS = False


def enc_xyz(x):
    return [max(0, min(65535, int(round(v * 32768)))) for v in x]


def dec_xyz(v):
    return [t / 32768 for t in v]


def enc_pcs(lab):
    return enc_xyz(lab_to_xyz(lab)) if XYZ_PCS else enc_lab(lab)


def dec_pcs(v):
    return xyz_to_lab(dec_xyz(v)) if XYZ_PCS else dec_lab(v)


def a2b(v):
    return enc_pcs(cmyk_to_lab(*(x / 65535 for x in v)))


def b2a(v):
    return [max(0, min(65535, int(round(x * 65535)))) for x in lab_to_cmyk(dec_pcs(v))]


def gamut(v):
    lab = dec_pcs(v)
    back = cmyk_to_lab(*lab_to_cmyk(lab))
    de = sum((back[i] - lab[i]) ** 2 for i in range(3)) ** 0.5
    return [0 if de <= 5 else 65535]


def xyz_tag(x):
    return b"XYZ " + b"\0" * 4 + b"".join(s15(v) for v in x)


def main(path):
    paper = mul(M, [P, P, P])
    tags = [
        (b"cprt", b"text" + b"\0" * 4 + b"Generated by the Calmora project from a simple ink model; free to use\0"),
        (b"wtpt", xyz_tag(paper)),
        (b"A2B0", lut16(4, 3, 9, a2b)),
        (b"B2A0", lut16(3, 4, 17, b2a)),
        (b"gamt", lut16(3, 1, 17, gamut)),
    ]
    shared = {b"A2B1": b"A2B0", b"A2B2": b"A2B0", b"B2A1": b"B2A0", b"B2A2": b"B2A0"}
    directory = [t[0] for t in tags] + list(shared)
    offset = 128 + 4 + 12 * len(directory)
    placed, data = {}, b""
    for sig, body in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        placed[sig] = (offset + len(data), len(body))
        data += body
    for sig, src in shared.items():
        placed[sig] = placed[src]
    while len(data) % 4:
        data += b"\0"
    size = offset + len(data)
    header = u32(size) + b"VRLA" + u32(0x02100000) + b"prtrCMYK" + (b"XYZ " if XYZ_PCS else b"Lab ")
    header += u16(2024) + u16(1) + u16(1) + u16(0) + u16(0) + u16(0)
    header += b"acspAPPL" + u32(0) + b"VRLA" + u32(0) + u32(0) + u32(0) + u32(0)
    header += s15(0.9642) + s15(1.0) + s15(0.8249) + b"VRLA" + b"\0" * 44
    assert len(header) == 128
    table = u32(len(directory)) + b"".join(sig + u32(placed[sig][0]) + u32(placed[sig][1]) for sig in directory)
    with open(path, "wb") as out:
        out.write(header + table + data)


if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0] == "--xyz":
        XYZ_PCS = True
        args = args[1:]
    main(args[0])
