// Real profiles read by the engine against a small double-precision reader
// and evaluator written here from the ICC layout: header fields, tag
// directory, XYZ, sf32, text, curv/para, lut8/lut16/lutAtoB/lutBtoA
// and the matrix-shaper model. Tolerances: measured once, pinned with a
// margin.
#include "support/TestData.h"
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/ShaperMatrix.h"
#include "cmm/ToneCurve.h"
#include "IccCorpus.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace Vorla::CMM;

namespace {

// ---- Reference reader ------------------------------------------------------

// The file's bytes with bounds-checked big-endian reads (0 beyond the end).
struct Raw {
  // The whole file; offsets passed to the readers count from its start, so a position inside a tag
  // needs the tag's own offset added.
  QByteArray b;
  // The wider reads are built from this one, so a value that straddles the end keeps its real high
  // bytes and gets zeros below. Damaged offsets thus give wrong numbers, not reads outside the
  // buffer.
  uint32_t u8(size_t o) const { return o < size_t(b.size()) ? uint8_t(b[int(o)]) : 0; }
  uint32_t u16(size_t o) const { return (u8(o) << 8) | u8(o + 1); }
  uint32_t u32(size_t o) const { return (u16(o) << 16) | u16(o + 2); }
  // The cast to a signed type has to come before the division: 0xFFFF0000 must read as -1.0, not
  // as 65535.0.
  double s15f16(size_t o) const { return int32_t(u32(o)) / 65536.0; }

  struct Tag {
    uint32_t offset, size;
  };
  std::map<uint32_t, Tag> tags;

  bool load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    b = f.readAll();
    // The tag count follows the 128-byte header, and the 12-byte directory entries start at 132.
    const uint32_t n = u32(128);
    // The size test ends the loop at the last complete entry, so a bogus count can't make it run
    // on. With a repeated signature, emplace keeps the first entry.
    for (uint32_t i = 0; i < n && 132 + 12 * size_t(i) + 12 <= size_t(b.size()); ++i)
      tags.emplace(u32(132 + 12 * i), Tag{u32(136 + 12 * i), u32(140 + 12 * i)});
    return true;
  }
  // Returns null for an absent tag; the pointer refers into the map and lives as long as it does.
  const Tag* tag(uint32_t sig) const {
    auto it = tags.find(sig);
    return it == tags.end() ? nullptr : &it->second;
  }
};

// One curve of a profile: 'curv' (identity, u8.8 gamma or table) or 'para'.
struct RefCurve {
  int function = -1; // -1 table (or identity when empty), 0 … 4 parametric
  // Parameters in the order g, a, b, c, d, e, f, the order in which the file stores them; a curve
  // type with fewer leaves the rest at 0.
  double p[7] = {1, 0, 0, 0, 0, 0, 0};
  std::vector<double> table;
  size_t bytes = 0; // size in the file, before padding

  double operator()(double x) const {
    if (function < 0) {
      if (table.empty()) return x;
      // With 256 entries an input of 0.5 lands at 127.5, halfway between entries 127 and 128.
      const double pos = std::min(1.0, std::max(0.0, x)) * double(table.size() - 1);
      // The cap makes an input of 1 use the last segment with fraction 1 instead of reading past
      // the end. It needs two entries or more, which holds for 'curv' because readCurve turns a
      // single entry into a gamma.
      const size_t i = std::min(size_t(pos), table.size() - 2);
      return table[i] + (table[i + 1] - table[i]) * (pos - double(i));
    }
    const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
    double y = 0;
    switch (function) {
    case 0: y = std::pow(x, g); break;
    // Below -b / a the base of the power is negative and pow would give NaN for a fractional
    // exponent, so the curve is 0 there.
    case 1: y = x >= -b / a ? std::pow(a * x + b, g) : 0; break;
    case 2: y = x >= -b / a ? std::pow(a * x + b, g) + c : c; break;
    case 3: y = x >= d ? std::pow(a * x + b, g) : c * x; break;
    case 4: y = x >= d ? std::pow(a * x + b, g) + e : c * x + f; break;
    }
    // Parameters from a file can push the result outside the range; table values are within it by
    // construction and need no clamp.
    return std::min(1.0, std::max(0.0, y));
  }
};

// Fills c from the curve at offset o and records its length, which readCurves uses to find the
// next one. Returns false for another type or an unknown parametric function.
bool readCurve(const Raw& r, size_t o, RefCurve& c) {
  const uint32_t type = r.u32(o);
  if (type == iccSig("curv")) {
    const uint32_t n = r.u32(o + 8);
    if (n == 1) {
      c.function = 0;
      // A single entry is a gamma in 8.8 fixed point: 0x0233 = 563 gives 563 / 256 = 2.199.
      c.p[0] = r.u16(o + 12) / 256.0;
    } else {
      // A count of 0 leaves the table empty, which evaluates as the identity.
      for (uint32_t i = 0; i < n; ++i) c.table.push_back(r.u16(o + 12 + 2 * i) / 65535.0);
    }
    c.bytes = 12 + 2 * size_t(n);
    return true;
  }
  if (type == iccSig("para")) {
    static const int counts[] = {1, 3, 4, 5, 7};
    c.function = int(r.u16(o + 8));
    // This check must come before counts is indexed, since the function number is taken straight
    // from the file.
    if (c.function > 4) return false;
    for (int i = 0; i < counts[c.function]; ++i) c.p[i] = r.s15f16(o + 12 + 4 * size_t(i));
    c.bytes = 12 + 4 * size_t(counts[c.function]);
    return true;
  }
  return false;
}

// Reads n curves stored back to back. One unreadable curve discards the whole set, and RefLut then
// treats the empty result as if there were no curves.
std::vector<RefCurve> readCurves(const Raw& r, size_t o, int n) {
  std::vector<RefCurve> out(static_cast<size_t>(n));
  for (auto& c : out) {
    if (!readCurve(r, o, c)) return {};
    // Padding rounds each length up to a multiple of four: a table of 3 entries takes 12 + 6 = 18
    // bytes, so the next curve starts 20 bytes on.
    o += (c.bytes + 3) & ~size_t(3);
  }
  return out;
}

// A colour lookup grid in double, any number of points per input; the first
// input varies slowest. Three inputs interpolate tetrahedrally, four by
// slices of the first input, the others multilinearly.
struct RefGrid {
  std::vector<int> points;
  int outputs = 0;
  // Node after node, with the output values of one node side by side.
  std::vector<double> data;

  double node(const std::vector<int>& idx, int c) const {
    size_t k = 0;
    // Builds the node number digit by digit. With 3 points per input, index (1, 0, 2) gives (1 * 3
    // + 0) * 3 + 2 = 11, so with three outputs its values start at 33.
    for (size_t d = 0; d < points.size(); ++d) k = k * size_t(points[d]) + size_t(idx[d]);
    return data[k * size_t(outputs) + size_t(c)];
  }
  void multilinear(const double* in, double* out) const {
    const int n = int(points.size());
    std::vector<int> base(static_cast<size_t>(n)), idx(static_cast<size_t>(n));
    std::vector<double> frac(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) {
      const double pos = std::min(1.0, std::max(0.0, in[d])) * (points[size_t(d)] - 1);
      // An input of 1 on 17 points is position 16; the cap makes that cell 15 with fraction 1, so
      // the upper neighbour still exists. An axis with a single point stays at cell 0.
      base[size_t(d)] = std::min(int(pos), std::max(0, points[size_t(d)] - 2));
      frac[size_t(d)] = points[size_t(d)] > 1 ? pos - base[size_t(d)] : 0;
    }
    for (int c = 0; c < outputs; ++c) out[c] = 0;
    // Bit d of the corner number picks the lower or upper neighbour on input d, and the weight is
    // the product of the matching fractions: 8 corners for 3 inputs, 16 for 4.
    for (int corner = 0; corner < (1 << n); ++corner) {
      double w = 1;
      for (int d = 0; d < n; ++d) {
        const bool hi = (corner >> d) & 1;
        idx[size_t(d)] = std::min(base[size_t(d)] + hi, points[size_t(d)] - 1);
        w *= hi ? frac[size_t(d)] : 1 - frac[size_t(d)];
      }
      // Corners without weight are left out before node is called for them.
      if (w == 0) continue;
      for (int c = 0; c < outputs; ++c) out[c] += w * node(idx, c);
    }
  }
  // Tetrahedral in the cube of inputs [first, first + 3), the inputs before
  // fixed at the given node.
  void tetra(const std::vector<int>& prefix, int first, const double* in, double* out) const {
    int base[3];
    double f[3];
    for (int d = 0; d < 3; ++d) {
      const int p = points[size_t(first + d)];
      const double pos = std::min(1.0, std::max(0.0, in[d])) * (p - 1);
      // Needs two points or more on each of the three axes, otherwise p - 2 is negative; eval
      // checks this before it calls tetra.
      base[d] = std::min(int(pos), p - 2);
      f[d] = pos - base[d];
    }
    int order[3] = {0, 1, 2};
    // The descending order of the fractions names the tetrahedron that contains the point:
    // fractions 0.2, 0.7 and 0.5 give the order 1, 2, 0.
    std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    std::vector<int> idx = prefix;
    // The fixed leading indices stay in front, and the three of the cube are filled in by at.
    idx.resize(size_t(first + 3));
    int step[3] = {0, 0, 0};
    auto at = [&](int c) {
      for (int d = 0; d < 3; ++d) idx[size_t(first + d)] = base[d] + step[d];
      return node(idx, c);
    };
    // Walks from the lower corner to the opposite one, one axis at a time, largest fraction first,
    // adding each change times its fraction. For 0.2, 0.7 and 0.5 the four corners passed weigh
    // 0.3, 0.2, 0.3 and 0.2. The steps are cleared for each output because the walk ends with all
    // three set.
    for (int c = 0; c < outputs; ++c) {
      std::fill(step, step + 3, 0);
      double v = at(c), prev = v;
      double acc = v;
      for (int k = 0; k < 3; ++k) {
        step[order[k]] = 1;
        const double next = at(c);
        acc += (next - prev) * f[order[k]];
        prev = next;
      }
      out[c] = acc;
    }
  }
  void eval(const double* in, double* out) const {
    const int n = int(points.size());
    // An axis with a single point has no cell to split, so such grids go to the multilinear path,
    // which copes with it.
    if (n == 3 && points[0] > 1 && points[1] > 1 && points[2] > 1) return tetra({}, 0, in, out);
    if (n == 4 && points[0] > 1 && points[1] > 1 && points[2] > 1 && points[3] > 1) {
      const double pos = std::min(1.0, std::max(0.0, in[0])) * (points[0] - 1);
      const int i = std::min(int(pos), points[0] - 2);
      const double f = pos - i;
      // Holds one result per output, so a grid may have at most 16 of them here.
      double lo[16], hi[16];
      tetra({i}, 1, in + 1, lo);
      tetra({i + 1}, 1, in + 1, hi);
      // Blends linearly between the two neighbouring slices of the first input, each of which was
      // interpolated tetrahedrally over the other three.
      for (int c = 0; c < outputs; ++c) out[c] = lo[c] + (hi[c] - lo[c]) * f;
      return;
    }
    multilinear(in, out);
  }
};

// A lookup table tag as a chain of stages on values in 0 … 1.
struct RefLut {
  uint32_t type = 0;
  int inputs = 0, outputs = 0;
  bool hasMatrix = false;
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, offset[3] = {0, 0, 0};
  std::vector<RefCurve> a, m, b; // lut8/16: a = input tables, b = output tables
  bool hasGrid = false;
  RefGrid grid;

  void curves(const std::vector<RefCurve>& cs, double* v, int n) const {
    // A missing set counts as the identity. A set that is present needs at least n curves, which
    // readLut ensures by reading it with the channel count of its side.
    for (int i = 0; i < n && !cs.empty(); ++i) v[i] = cs[size_t(i)](v[i]);
  }
  void applyMatrix(double* v) const {
    if (!hasMatrix) return;
    // Each row needs all three original values, so the results are collected here before v is
    // overwritten.
    double r[3];
    for (int i = 0; i < 3; ++i)
      r[i] = std::min(1.0, std::max(0.0, matrix[3 * i] * v[0] + matrix[3 * i + 1] * v[1] + matrix[3 * i + 2] * v[2] +
                                             offset[i]));
    std::copy(r, r + 3, v);
  }
  void applyGrid(double* v) const {
    if (!hasGrid) return;
    // The grid reads its inputs from v, so its results go to a separate buffer first.
    double out[16];
    grid.eval(v, out);
    std::copy(out, out + outputs, v);
  }
  void eval(const double* in, double* out) const {
    // One buffer serves all the stages. It holds input channels up to the grid and output channels
    // after it, so the curve calls change their count at that point.
    double v[16];
    std::copy(in, in + inputs, v);
    if (type == iccSig("mBA ")) {
      curves(b, v, inputs);
      applyMatrix(v);
      curves(m, v, inputs);
      applyGrid(v);
      curves(a, v, outputs);
    } else if (type == iccSig("mAB ")) {
      curves(a, v, inputs);
      applyGrid(v);
      curves(m, v, outputs);
      applyMatrix(v);
      curves(b, v, outputs);
    } else {
      applyMatrix(v);
      curves(a, v, inputs);
      applyGrid(v);
      curves(b, v, outputs);
    }
    std::copy(v, v + outputs, out);
  }
};

// Reads any of the four table types at offset o. xyzIn tells whether the input space is XYZ, and
// matters for the two older types alone. Returns false for other types.
bool readLut(const Raw& r, size_t o, bool xyzIn, RefLut& l) {
  l.type = r.u32(o);
  l.inputs = int(r.u8(o + 8));
  l.outputs = int(r.u8(o + 9));
  const int ni = l.inputs, no = l.outputs;
  if (l.type == iccSig("mft1") || l.type == iccSig("mft2")) {
    const bool lut8 = l.type == iccSig("mft1");
    const int points = int(r.u8(o + 10));
    for (int i = 0; i < 9; ++i) l.matrix[i] = r.s15f16(o + 12 + 4 * size_t(i));
    // The matrix only applies to XYZ input.
    l.hasMatrix = xyzIn && ni == 3;
    // lut8 tables have a fixed 256 entries, so its data starts at 48; lut16 stores two 16-bit
    // counts there first, and its data starts at 52.
    const size_t inEntries = lut8 ? 256 : r.u16(o + 48), outEntries = lut8 ? 256 : r.u16(o + 50);
    size_t p = o + (lut8 ? 48 : 52);
    const double scale = lut8 ? 255.0 : 65535.0;
    auto value = [&](size_t at) { return (lut8 ? r.u8(at) : r.u16(at)) / scale; };
    const size_t w = lut8 ? 1 : 2;
    // Advances the shared position p, as the grid loop does, so the calls must follow the file's
    // order: input tables, grid, output tables.
    auto tables = [&](int n, size_t entries) {
      std::vector<RefCurve> cs(static_cast<size_t>(n));
      for (auto& c : cs)
        for (size_t k = 0; k < entries; ++k, p += w) c.table.push_back(value(p));
      return cs;
    };
    l.a = tables(ni, inEntries);
    l.hasGrid = true;
    l.grid.points.assign(size_t(ni), points);
    l.grid.outputs = no;
    // Counts single values, not nodes: 17 points on 3 inputs with 3 outputs make 4913 * 3 = 14739.
    size_t nodes = size_t(no);
    for (int i = 0; i < ni; ++i) nodes *= size_t(points);
    for (size_t k = 0; k < nodes; ++k, p += w) l.grid.data.push_back(value(p));
    l.b = tables(no, outEntries);
    return true;
  }
  if (l.type != iccSig("mAB ") && l.type != iccSig("mBA ")) return false;
  const bool ab = l.type == iccSig("mAB ");
  // The five offsets count from the start of the tag, and 0 means that the element is absent.
  const uint32_t offB = r.u32(o + 12), offMatrix = r.u32(o + 16), offM = r.u32(o + 20), offClut = r.u32(o + 24),
                 offA = r.u32(o + 28);
  // Channels at each end: A curves on the device side, B on the PCS side.
  const int deviceCh = ab ? ni : no, pcsCh = ab ? no : ni;
  if (offB) l.b = readCurves(r, o + offB, pcsCh);
  if (offM) l.m = readCurves(r, o + offM, pcsCh);
  if (offA) l.a = readCurves(r, o + offA, deviceCh);
  if (offMatrix) {
    l.hasMatrix = true;
    for (int i = 0; i < 9; ++i) l.matrix[i] = r.s15f16(o + offMatrix + 4 * size_t(i));
    // The three offsets follow the nine coefficients, 9 * 4 = 36 bytes in.
    for (int i = 0; i < 3; ++i) l.offset[i] = r.s15f16(o + offMatrix + 36 + 4 * size_t(i));
  }
  if (offClut) {
    l.hasGrid = true;
    // The header is 20 bytes: sixteen point counts, the sample width at byte 16 and three bytes of
    // padding. Each input may have its own number of points.
    const size_t c = o + offClut;
    size_t nodes = size_t(no);
    for (int i = 0; i < ni; ++i) {
      l.grid.points.push_back(int(r.u8(c + size_t(i))));
      nodes *= size_t(l.grid.points.back());
    }
    l.grid.outputs = no;
    const bool bytes = r.u8(c + 16) == 1;
    for (size_t k = 0; k < nodes; ++k)
      l.grid.data.push_back(bytes ? r.u8(c + 20 + k) / 255.0 : r.u16(c + 20 + 2 * k) / 65535.0);
  }
  return true;
}

// ---- Corpus ----------------------------------------------------------------

struct Pair {
  QString path;
  cProfile::ptr_t mine;
  Raw raw;
};

// Reads each file with both readers and drops it if either fails. The engine's own CMYK profile is
// added to the corpus, so one entry can exist with no corpus at all; the tests therefore ask for
// two before they run.
std::vector<Pair> loadAll() {
  std::vector<Pair> out;
  QStringList files = CmmTest::iccCorpus();
  files << QStringLiteral(CALMORA_SOURCE_DIR "/cmm/resources/cmyk.icc");
  for (const QString& f : files) {
    Pair p;
    p.path = f;
    p.mine = cProfile::ptr_t(new cProfile);
    if (!p.mine->loadFromFile(f) || !p.raw.load(f)) continue;
    out.push_back(std::move(p));
  }
  return out;
}

// The profile's description as plain text: textDescriptionType's ASCII part
// or the en-US record of a multiLocalizedUnicode (else its first record).
bool rawDescription(const Raw& r, std::string& out) {
  const Raw::Tag* t = r.tag(iccSig("desc"));
  if (!t) return false;
  const size_t o = t->offset;
  if (r.u32(o) == iccSig("desc")) {
    const uint32_t n = r.u32(o + 8);
    // Stops at the stored length or at the first zero byte, whichever comes first.
    for (uint32_t i = 0; i < n && r.u8(o + 12 + i); ++i) out += char(r.u8(o + 12 + i));
    return true;
  }
  if (r.u32(o) != iccSig("mluc")) return false;
  // The record size comes from the file and sets the distance between records.
  const uint32_t records = r.u32(o + 8), recSize = r.u32(o + 12);
  if (records == 0) return false;
  // Starts at the first record, which stays the choice if the loop finds no en-US one.
  size_t rec = o + 16;
  for (uint32_t i = 0; i < records; ++i)
    if (r.u32(o + 16 + i * recSize) == iccSig("enUS")) {
      rec = o + 16 + i * recSize;
      break;
    }
  const uint32_t len = r.u32(rec + 4), at = r.u32(rec + 8);
  // Length and position are in bytes while the text has 16-bit units; testing i + 1 keeps an odd
  // length from reading half a unit too many. The position counts from the start of the tag.
  for (uint32_t i = 0; i + 1 < len; i += 2) {
    const uint32_t ch = r.u16(o + at + i);
    if (ch == 0) break;
    out += ch < 128 ? char(ch) : '?';
  }
  return true;
}

TEST(ProfileReference, HeadersTagsTextsAndCurves) {
  const std::vector<Pair> all = loadAll();
  if (all.size() < 2) SKIP_WITHOUT_DATA() << "no ICC test profiles could be fetched";
  double worstXYZ = 0;
  int worstCurv = 0, worstParam = 0;
  for (const Pair& p : all) {
    SCOPED_TRACE(p.path.toStdString());
    const cProfile& m = *p.mine;
    const Raw& r = p.raw;
    EXPECT_EQ(m.deviceClass, r.u32(12));
    EXPECT_EQ(m.colorSpace, r.u32(16));
    EXPECT_EQ(m.pcs, r.u32(20));
    // The low 16 bits of the version field are left out of the comparison.
    EXPECT_EQ(m.version & 0xFFFF0000u, r.u32(8) & 0xFFFF0000u);
    EXPECT_EQ(m.renderingIntent, r.u32(64));
    EXPECT_EQ(m.flags, r.u32(44));

    std::set<uint32_t> rawTags, mineTags;
    for (const auto& t : r.tags) rawTags.insert(t.first);
    for (const auto& t : m.tags) mineTags.insert(t.first);
    if (m.deviceClass != iccSig("nmcl")) {
      EXPECT_EQ(mineTags, rawTags);
    }

    for (const char* s : {"wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ"}) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const sCIEXYZ* x = m.xyz(sig);
      const Raw::Tag* t = r.tag(sig);
      if (!x || !t || r.u32(t->offset) != iccSig("XYZ ")) continue;
      const double X = r.s15f16(t->offset + 8), Y = r.s15f16(t->offset + 12), Z = r.s15f16(t->offset + 16);
      // Values outside 0 to 2 are skipped, so the bound at the end says nothing about them.
      if (X > 2 || Y > 2 || Z > 2 || X < 0 || Y < 0 || Z < 0) continue;
      worstXYZ = std::max({worstXYZ, std::fabs(x->X - X), std::fabs(x->Y - Y), std::fabs(x->Z - Z)});
    }
    if (const sMatrix3* chad = m.matrix(iccSig("chad"))) {
      const Raw::Tag* t = r.tag(iccSig("chad"));
      ASSERT_TRUE(t);
      for (int i = 0; i < 9; ++i)
        worstXYZ = std::max(worstXYZ, std::fabs(chad->m[i / 3][i % 3] - r.s15f16(t->offset + 8 + 4 * size_t(i))));
    }

    if (const QString* desc = m.text(iccSig("desc"))) {
      bool ascii = true;
      // rawDescription replaces other characters by a question mark and stops at a zero, so only
      // plain ASCII texts can be compared with it.
      for (QChar c : *desc) ascii = ascii && c.unicode() < 128 && c.unicode() != 0;
      std::string ref;
      if (ascii && desc->size() < 4000 && rawDescription(r, ref)) {
        EXPECT_EQ(desc->toStdString(), ref);
      }
    }

    for (const char* s : {"rTRC", "gTRC", "bTRC", "kTRC"}) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const sToneCurve* c = m.curve(sig);
      const Raw::Tag* t = r.tag(sig);
      RefCurve ref;
      if (!c || !t || !readCurve(r, t->offset, ref)) continue;
      int worst = 0;
      // Tries all 65536 inputs, rounding the reference to the same 16-bit scale; a difference of 1
      // is thus one code value.
      for (int v = 0; v < 65536; ++v)
        worst = std::max(worst, std::abs(int(EvalCurve(*c, uint16_t(v))) - int(std::lround(ref(v / 65535.0) * 65535))));
      // Real tables are tracked apart from gamma, parametric and identity curves, because the two
      // groups have different limits below.
      int& w = ref.function < 0 && !ref.table.empty() ? worstCurv : worstParam;
      w = std::max(w, worst);
    }
  }
  printf("XYZ/chad %g, curv tables %d, gamma/para %d\n", worstXYZ, worstCurv, worstParam);
  // One step of the 16.16 format the tags store.
  EXPECT_LE(worstXYZ, 1.0 / 65536);
  EXPECT_LE(worstCurv, 1);
  EXPECT_LE(worstParam, 2);
}

// Lab as values in 0 … 1: the lut16 (legacy) encoding and the full-range one
// of lut8 and the v4 tables.
void labToUnit(const sCIELab& l, bool legacy, double* v) {
  if (legacy) {
    // L* 100 becomes 65280 / 65535 = 0.9961, not 1, and a neutral a* becomes 32768 / 65535.
    v[0] = l.L * 652.8 / 65535;
    v[1] = (l.a + 128.0) * 256 / 65535;
    v[2] = (l.b + 128.0) * 256 / 65535;
  } else {
    v[0] = l.L / 100.0;
    // Here L* 100 is exactly 1 and a neutral a* is 128 / 255.
    v[1] = (l.a + 128.0) / 255;
    v[2] = (l.b + 128.0) / 255;
  }
}
// Inverse of labToUnit; both must get the same flag, or L* would be off by the factor 65535 /
// 65280.
sCIELab unitToLab(const double* v, bool legacy) {
  if (legacy) return {float(v[0] * 65535 / 652.8), float(v[1] * 65535 / 256 - 128), float(v[2] * 65535 / 256 - 128)};
  return {float(v[0] * 100), float(v[1] * 255 - 128), float(v[2] * 255 - 128)};
}

TEST(ProfileReference, LutTags) {
  const std::vector<Pair> all = loadAll();
  if (all.size() < 2) SKIP_WITHOUT_DATA() << "no ICC test profiles could be fetched";
  const char* sigs[] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
  int worst16 = 0;
  double worstDE = 0;
  int tables = 0;
  // The fixed seed makes the random inputs, and so the printed maxima, repeat from run to run.
  std::mt19937 rng(17);
  for (const Pair& p : all) {
    const cProfile& m = *p.mine;
    for (const char* s : sigs) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const cLUT* lut = m.lut(sig);
      const Raw::Tag* t = p.raw.tag(sig);
      if (!lut || !t) continue;
      const bool toPcs = s[0] == 'A';
      const bool pcsLab = m.pcs == iccSig("Lab "), spaceLab = m.colorSpace == iccSig("Lab ");
      // An 'A' table leads from the device space to the PCS and a 'B' table the other way, so the
      // roles of the two spaces swap.
      const bool labIn = toPcs ? spaceLab : pcsLab, labOut = toPcs ? pcsLab : spaceLab;
      const bool xyzIn = toPcs ? m.colorSpace == iccSig("XYZ ") : m.pcs == iccSig("XYZ ");
      RefLut ref;
      if (!readLut(p.raw, t->offset, xyzIn, ref)) continue;
      const int ni = lut->inputs, no = lut->outputs;
      // The array of sample inputs below has room for four channels, and the reference must agree
      // on the channel counts before its results can be compared.
      if (ni > 4 || no > 4 || ref.inputs != ni || ref.outputs != no) continue;
      SCOPED_TRACE(p.path.toStdString() + " " + s);
      ++tables;
      const bool legacy = lut->tagType == iccSig("mft2");
      // Keeps the sweep about equally long: 9 to the 4th is 6561 nodes, and 17 cubed is 4913.
      const int points = ni == 4 ? 9 : 17;
      // Lab inputs stay inside the range both encodings share (L* ≤ 100,
      // a*, b* ≤ 127).
      auto limitLab = [&](uint16_t* v) {
        if (!labIn) return;
        for (int k = 0; k < 3; ++k) v[k] = std::min<uint16_t>(v[k], 0xFF00);
      };
      auto check = [&](const uint16_t* in) {
        uint16_t mineIn[16] = {0}, mineOut[16] = {0};
        double refIn[16] = {0}, refOut[16] = {0};
        std::copy(in, in + ni, mineIn);
        // The engine takes and gives Lab in the legacy encoding; the tag
        // works in its own.
        if (labIn)
          labToUnit(LabEncodedToFloat(in), legacy, refIn);
        else
          for (int k = 0; k < ni; ++k) refIn[k] = in[k] / 65535.0;
        lut->Eval16(mineIn, mineOut);
        ref.eval(refIn, refOut);
        if (labOut) {
          const sCIELab a = LabEncodedToFloat(mineOut);
          // Results at the edge of the encodings are clipped differently.
          if (a.L < 100.0f && std::fabs(a.a) < 127.0f && std::fabs(a.b) < 127.0f)
            worstDE = std::max(worstDE, double(DeltaE(a, unitToLab(refOut, legacy))));
        } else if (lut->tagType == iccSig("mft1")) {
          // lut8 results outside Lab share the limit of the colour differences, scaled so that
          // 0.05 means 0.0005 of the full range.
          for (int c = 0; c < no; ++c) worstDE = std::max(worstDE, std::fabs(mineOut[c] / 65535.0 - refOut[c]) * 100);
        } else {
          for (int c = 0; c < no; ++c)
            worst16 = std::max(worst16, std::abs(int(mineOut[c]) - int(std::lround(refOut[c] * 65535))));
        }
      };
      size_t nodes = 1;
      for (int k = 0; k < ni; ++k) nodes *= size_t(points);
      uint16_t in[4];
      for (size_t n = 0; n < nodes; ++n) {
        size_t rest = n;
        // Splits n into one digit per input, the last varying fastest. For 3 inputs of 17 points,
        // n = 20 gives the digits 0, 1, 3 and the samples 0, 4096, 12288.
        for (int k = ni - 1; k >= 0; --k) {
          in[k] = uint16_t(std::lround((rest % size_t(points)) * 65535.0 / (points - 1)));
          rest /= size_t(points);
        }
        limitLab(in);
        check(in);
      }
      // The regular sweep hits the same few positions within the cells; random inputs reach the
      // rest.
      for (int i = 0; i < 10000; ++i) {
        for (int k = 0; k < ni; ++k) in[k] = uint16_t(rng());
        limitLab(in);
        check(in);
      }
    }
  }
  printf("LUT tags compared: %d; 16-bit worst %d, Lab/lut8 worst %g\n", tables, worst16, worstDE);
  // Many tables can be skipped above, so this makes sure that the limits were measured on
  // something.
  EXPECT_GT(tables, 0);
  EXPECT_LE(worst16, 4);
  EXPECT_LE(worstDE, 0.05);
}

TEST(ProfileReference, InputShapers) {
  const std::vector<Pair> all = loadAll();
  if (all.size() < 2) SKIP_WITHOUT_DATA() << "no ICC test profiles could be fetched";
  int worst = 0, compared = 0;
  std::mt19937 rng(23);
  for (const Pair& p : all) {
    const cProfile& m = *p.mine;
    if (m.deviceClass == iccSig("nmcl") || m.deviceClass == iccSig("link") || m.deviceClass == iccSig("abst")) continue;
    sShaperMatrix s;
    // Profiles for which the engine builds no valid input shaper are passed over, so compared is
    // checked at the end.
    if (!inputShaperMatrix(m, s).isValid()) continue;
    const bool gray = m.colorSpace == iccSig("GRAY");
    if (!gray && m.colorSpace != iccSig("RGB ")) continue;
    if (m.hasTag(iccSig("A2B0")) || (gray && m.pcs == iccSig("Lab "))) continue; // a LUT profile
    // The model from the profile's own tags: TRCs, then the colorant matrix
    // (grey: the curve scales the D50 white); XYZ 1.0 = 32768.
    const Raw& r = p.raw;
    RefCurve curves[3];
    double mat[3][3];
    bool ok = true;
    const char* trc[3] = {"rTRC", "gTRC", "bTRC"};
    const char* col[3] = {"rXYZ", "gXYZ", "bXYZ"};
    for (int c = 0; c < 3 && ok; ++c) {
      const char* name = gray ? "kTRC" : trc[c];
      const Raw::Tag* t = r.tag(iccSig(name[0], name[1], name[2], name[3]));
      ok = t && readCurve(r, t->offset, curves[c]);
      if (gray) {
        // For gray the matrix is diagonal with the D50 white, and the same curve is read for all
        // three columns.
        for (int i = 0; i < 3; ++i) mat[i][c] = i == c ? (c == 0 ? 0.9642 : c == 1 ? 1.0 : 0.8249) : 0;
      } else if (ok) {
        const Raw::Tag* x = r.tag(iccSig(col[c][0], col[c][1], col[c][2], col[c][3]));
        ok = x != nullptr;
        // Colorants are the columns of the matrix: rXYZ fills column 0 with its X, Y and Z.
        for (int i = 0; ok && i < 3; ++i) mat[i][c] = r.s15f16(x->offset + 8 + 4 * size_t(i));
      }
    }
    if (!ok) continue;
    SCOPED_TRACE(p.path.toStdString());
    ++compared;
    for (int k = 0; k < 5000; ++k) {
      const uint16_t v[3] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
      // A gray profile gets the same value in all three channels, matching its diagonal model.
      const uint16_t in[3] = {v[0], gray ? v[0] : v[1], gray ? v[0] : v[2]};
      uint16_t mine[3];
      s.evaluate(in, mine);
      double lin[3];
      for (int c = 0; c < 3; ++c) lin[c] = curves[c](in[c] / 65535.0);
      for (int i = 0; i < 3; ++i) {
        const double X = mat[i][0] * lin[0] + mat[i][1] * lin[1] + mat[i][2] * lin[2];
        // XYZ is encoded with 32768 for 1.0, so a white X of 0.9642 becomes 31595. The clamp
        // covers sums below 0 or just under 2.0 and above.
        const int ref = int(std::min(65535.0, std::max(0.0, std::floor(X * 32768 + 0.5))));
        worst = std::max(worst, std::abs(int(mine[i]) - ref));
      }
    }
  }
  printf("input shapers compared: %d, worst %d\n", compared, worst);
  EXPECT_GT(compared, 0);
  EXPECT_LE(worst, 2);
}

} // namespace
