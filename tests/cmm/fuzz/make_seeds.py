#!/usr/bin/python3
"""Writes fuzz seeds for the ICC readers: every tag of every profile found
under the corpus folder (cut out as signature + selector + tag bytes), the
whole profiles, and generated broken variants named after what they break.
Usage: make_seeds.py <corpus dir> <seed dir>"""
import os
import struct
import sys

corpus, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def write(name, sig, sel, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(sig + bytes([sel]) + data)


def selector_for(profile):
    space, pcs, version = profile[16:20], profile[20:24], profile[8]
    sel = {b"RGB ": 0, b"Lab ": 1, b"CMYK": 2, b"GRAY": 3}.get(space, 0)
    if pcs == b"Lab ":
        sel |= 4
    if version >= 4:
        sel |= 8
    return sel


profiles = []
for root, _, files in os.walk(corpus):
    for f in sorted(files):
        if f.lower().endswith((".icc", ".icm")):
            profiles.append(os.path.join(root, f))

n = 0
for path in sorted(profiles):
    data = open(path, "rb").read()
    if len(data) < 132:
        continue
    sel = selector_for(data)
    write("profile-%03d" % n, b"xxxx", 0x80 | sel, data)
    count = struct.unpack(">I", data[128:132])[0]
    for i in range(min(count, 200)):
        at = 132 + 12 * i
        if at + 12 > len(data):
            break
        sig, off, size = struct.unpack(">4sII", data[at:at + 12])
        tag = data[off:off + size]
        if tag:
            write("tag-%03d-%02d-%s" % (n, i, sig.decode("latin-1").strip().replace("/", "_")), sig, sel, tag)
    n += 1

# Broken variants, named after what they break.
def base(t):
    return t + b"\0\0\0\0"

u32 = lambda v: struct.pack(">I", v)
u16 = lambda v: struct.pack(">H", v)
s15 = lambda v: struct.pack(">i", int(v * 65536))
ident = b"".join(s15(1 if i % 4 == 0 else 0) for i in range(9))
for count in (0, 1, 65536, 0xFFFFFFFF):
    write("curv-count-%x" % count, b"rTRC", 0, base(b"curv") + u32(count) + u16(0x1CD))
write("curv-truncated", b"rTRC", 0, base(b"curv") + u32(300) + u16(1))
write("para-type-5", b"rTRC", 0, base(b"para") + u16(5) + u16(0) + s15(1) * 7)
for ch in (0, 2, 17, 255):
    write("lut16-channels-%d" % ch, b"A2B0", 0, base(b"mft2") + bytes([ch, ch, 2, 0]) + ident + u16(2) + u16(2) + b"\0" * 64)
    write("lut8-channels-%d" % ch, b"B2A0", 4, base(b"mft1") + bytes([ch, 3, 2, 0]) + ident + b"\0" * 64)
    write("mab-channels-%d" % ch, b"A2B0", 12, base(b"mAB ") + bytes([ch, ch, 0, 0]) + u32(32) * 5 + b"\0" * 64)
for pts in (0, 1, 255):
    write("lut16-8-inputs-%d-points" % pts, b"A2B0", 0, base(b"mft2") + bytes([8, 3, pts, 0]) + ident + u16(0) + u16(0) + b"\0" * 64)
    write("clut-8-inputs-%d-points" % pts, b"A2B0", 12, base(b"mAB ") + bytes([8, 3, 0, 0]) + u32(0) * 3 + u32(32) + u32(0) + bytes([pts] * 8 + [0] * 8 + [2, 0, 0, 0]) + b"\0" * 64)
write("clut-width-3", b"A2B0", 12, base(b"mAB ") + bytes([3, 3, 0, 0]) + u32(0) * 3 + u32(32) + u32(0) + bytes([2, 2, 2] + [0] * 13 + [3, 0, 0, 0]) + b"\0" * 64)
write("mluc-records-ffffffff", b"desc", 0, base(b"mluc") + u32(0xFFFFFFFF) + u32(12) + b"enUS" + u32(4) + u32(28) + b"\0a\0b")
write("desc-count-past-tag", b"desc", 0, base(b"desc") + u32(1000) + b"abc\0")
write("text-size-4", b"cprt", 0, b"text")
write("unknown-size-fffffff0", b"zzzz", 0, base(b"blob") + b"\0" * 8)

# Whole-profile header and directory mutations.
def header(size, count, tags, marker=b"acsp"):
    h = u32(size) + b"VRLA" + u32(0x02100000) + b"mntrRGB XYZ " + b"\0" * 12 + marker + b"APPL" + b"\0" * 24
    h += s15(0.9642) + s15(1.0) + s15(0.8249) + b"VRLA" + b"\0" * 44
    return h + u32(count) + b"".join(struct.pack(">4sII", *t) for t in tags)

xyz = base(b"XYZ ") + s15(0.9642) + s15(1.0) + s15(0.8249)
for name, blob in [
    ("size-127", header(127, 1, [(b"wtpt", 144, 20)]) + xyz),
    ("bad-marker", header(164, 1, [(b"wtpt", 144, 20)], b"xxxx") + xyz),
    ("count-0", header(164, 0, []) + xyz),
    ("count-7fffffff", header(164, 0x7FFFFFFF, [(b"wtpt", 144, 20)]) + xyz),
    ("offset-below-128", header(164, 1, [(b"wtpt", 100, 20)]) + xyz),
    ("offset-beyond-end", header(164, 1, [(b"wtpt", 100000, 20)]) + xyz),
    ("overlapping", header(200, 2, [(b"wtpt", 156, 20), (b"bkpt", 160, 20)]) + xyz + xyz),
    ("duplicate-signatures", header(200, 2, [(b"wtpt", 156, 20), (b"wtpt", 176, 20)]) + xyz + xyz),
    ("tag-size-0", header(164, 1, [(b"wtpt", 144, 0)]) + xyz),
]:
    write("header-" + name, b"xxxx", 0x80, blob)
