#!/usr/bin/python3
"""Writes ICC profiles that no Debian package carries into a folder of the
build tree when the tests run (nothing generated is committed):
  v4-rgb-lab-ab.icc  v4 output RGB/Lab with lutAtoB A2B0, lutBtoA B2A0 and
                     the same lutBtoA as pre0, plus wtpt and desc
  v4-rgb-xyz-ab.icc  the same with an XYZ connection space
  link-srgb-to-lab.icc, link-srgb-to-xyz.icc  v4 device links from sRGB
                     (a lutAtoB A2B0: sRGB curves, a 17-point CLUT of the
                     colour in the output space, identity B curves)
Every A2B0/B2A0 of the first two has A (or B) curves, a 3-point CLUT whose
sample n is n * 97 % 65536 (16-bit), M curves and a matrix with known values:
  A2B0: A curves gamma 1.8, CLUT, M curves gamma 1.2, matrix, B curves 2.2
  B2A0: B curves gamma 2.2, matrix, M curves gamma 1.2, CLUT, A curves 1.8
The bytes are written directly from the ICC v4 layout.
Usage: make_test_profiles.py <folder>
"""
import os
import struct
import sys

MATRIX = (0.9, 0.05, 0.05, 0.1, 0.8, 0.1, 0.0, 0.2, 0.8)
OFFSET = (0.01, 0.0, -0.02)
D50 = (0.9642, 1.0, 0.8249)
# sRGB primaries adapted to D50 (Bradford).
SRGB_D50 = ((0.4360747, 0.3850649, 0.1430804),
            (0.2225045, 0.7168786, 0.0606169),
            (0.0139322, 0.0971045, 0.7141733))
SRGB_CURVE = (2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045)


def s15f16(v):
    return struct.pack('>i', int(round(v * 65536)))


def pad4(b):
    return b + b'\0' * (-len(b) % 4)


def para(function, params):
    return pad4(b'para' + b'\0' * 4 + struct.pack('>HH', function, 0) + b''.join(s15f16(p) for p in params))


def gammas(g, n=3):
    return b''.join(para(0, (g,)) for _ in range(n))


def clut16(points, inputs, samples):
    grid = bytes([points] * inputs) + b'\0' * (16 - inputs)
    data = b''.join(struct.pack('>H', v) for v in samples)
    return pad4(grid + bytes([2, 0, 0, 0]) + data)


def matrix(m, o):
    return b''.join(s15f16(v) for v in m) + b''.join(s15f16(v) for v in o)


def lut_ab(sig, inputs, outputs, elements):
    """elements: dict of 'B', 'matrix', 'M', 'CLUT', 'A' to bytes; the
    offsets are written in that order, the data in processing order."""
    order = ['A', 'CLUT', 'M', 'matrix', 'B'] if sig == b'mAB ' else ['B', 'matrix', 'M', 'CLUT', 'A']
    offsets = {}
    body = b''
    pos = 32
    for name in order:
        if name in elements:
            offsets[name] = pos
            body += elements[name]
            pos += len(elements[name])
    head = sig + b'\0' * 4 + struct.pack('>BBH', inputs, outputs, 0)
    head += b''.join(struct.pack('>I', offsets.get(n, 0)) for n in ('B', 'matrix', 'M', 'CLUT', 'A'))
    return head + body


def xyz_tag(x):
    return b'XYZ ' + b'\0' * 4 + b''.join(s15f16(v) for v in x)


def mluc(text):
    s = text.encode('utf-16-be')
    return pad4(b'mluc' + b'\0' * 4 + struct.pack('>II', 1, 12) + b'enUS' + struct.pack('>II', len(s), 28) + s)


def profile(cls, space, pcs, tags, intent=0):
    """tags: list of (signature, bytes); equal bytes share one element."""
    table = b''
    data = b''
    placed = {}
    start = 128 + 4 + 12 * len(tags)
    for sig, body in tags:
        if body not in placed:
            placed[body] = start + len(data)
            data += pad4(body)
        table += sig + struct.pack('>II', placed[body], len(body))
    size = start + len(data)
    header = struct.pack('>I', size) + b'\0' * 4 + struct.pack('>I', 0x04300000) + cls + space + pcs
    header += struct.pack('>6H', 2026, 1, 1, 0, 0, 0) + b'acsp' + b'\0' * 4
    header += struct.pack('>I', 0) + b'\0' * 8 + b'\0' * 8 + struct.pack('>I', intent)
    header += b''.join(s15f16(v) for v in D50) + b'\0' * 4
    header += b'\0' * (128 - len(header))
    return header + struct.pack('>I', len(tags)) + table + data


def known_clut():
    return clut16(3, 3, [(n * 97) % 65536 for n in range(27 * 3)])


def v4_profile(pcs):
    mat = matrix(MATRIX, OFFSET)
    a2b = lut_ab(b'mAB ', 3, 3, {'A': gammas(1.8), 'CLUT': known_clut(), 'M': gammas(1.2),
                                   'matrix': mat, 'B': gammas(2.2)})
    b2a = lut_ab(b'mBA ', 3, 3, {'B': gammas(2.2), 'matrix': mat, 'M': gammas(1.2),
                                   'CLUT': known_clut(), 'A': gammas(1.8)})
    return profile(b'prtr', b'RGB ', pcs,
                   [(b'desc', mluc('Calmora test v4 lutAtoB/lutBtoA')), (b'wtpt', xyz_tag(D50)),
                    (b'A2B0', a2b), (b'B2A0', b2a), (b'pre0', b2a)])


def srgb_decode(v):
    g, a, b, c, d = SRGB_CURVE
    return (a * v + b) ** g if v >= d else c * v


def lab_f(t):
    return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29


def clamp16(v):
    return max(0, min(65535, int(v * 65535 + 0.5)))


def link(to_lab):
    points = 17
    samples = []
    for i in range(points ** 3):
        rgb = [(i // points ** 2) / (points - 1), (i // points % points) / (points - 1), (i % points) / (points - 1)]
        # The A curves decode sRGB; the CLUT takes linear light.
        xyz = [sum(SRGB_D50[r][k] * rgb[k] for k in range(3)) for r in range(3)]
        if to_lab:
            fx, fy, fz = (lab_f(xyz[k] / D50[k]) for k in range(3))
            L, a, b = 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)
            samples += [clamp16(L / 100), clamp16((a + 128) / 255), clamp16((b + 128) / 255)]
        else:
            samples += [clamp16(v * 32768 / 65535) for v in xyz]
    a2b = lut_ab(b'mAB ', 3, 3, {'A': b''.join(para(3, SRGB_CURVE) for _ in range(3)),
                                   'CLUT': clut16(points, 3, samples), 'B': gammas(1.0)})
    pcs = b'Lab ' if to_lab else b'XYZ '
    return profile(b'link', b'RGB ', pcs,
                   [(b'desc', mluc('Calmora test link sRGB to ' + ('Lab' if to_lab else 'XYZ'))), (b'A2B0', a2b)])


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: make_test_profiles.py <folder>\n')
        return 2
    out = {
        'v4-rgb-lab-ab.icc': v4_profile(b'Lab '),
        'v4-rgb-xyz-ab.icc': v4_profile(b'XYZ '),
        'link-srgb-to-lab.icc': link(True),
        'link-srgb-to-xyz.icc': link(False),
    }
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in out.items():
        with open(os.path.join(sys.argv[1], name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
