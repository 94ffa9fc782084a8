/*
 * Pins down how tensor elements change type, bit for bit. A table feeds single elements through
 * convertRaw, which wraps each in a one-element tensor and calls convert_n_to. A second test fixes
 * which error comes first when several things are wrong, and a third sends all 65536
 * half-precision patterns to float and double and back, against a decoder written here. Values
 * travel as raw bits in 64-bit words, so that NaN payloads and the sign of zero can be compared.
 */
#include <gtest/gtest.h>

#include "ErrorOf.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "nn/Convert.h"
#include "nn/HalfFloat.h"

using namespace Vorla::NN;
using Vorla::NN::test::errorOf;

namespace {


// The 32 bits land in the low half of the word, with zeros above.
uint64_t f32(float f) { return floatBits(f); }
uint64_t f64(double d)
{
    uint64_t u;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    std::memcpy(&u, &d, 8);
    return u;
}
// Sign-extends, so an expected value narrower than 64 bits needs a mask: i(-127) & 0xFF is 0x81.
uint64_t i(int64_t v) { return static_cast<uint64_t>(v); }

// Converts one element, given and returned as the low bytes of a 64-bit word.
uint64_t convertRaw(DataType from, uint64_t raw, DataType to)
{
    // Only the element's own bytes at the start of raw are read, which are the low ones on a
    // little-endian machine.
    Tensor source(TensorInfo{from, {1}}, &raw);
    uint64_t out = 0;
    convert_n_to(source, &out, TensorInfo{to, {1}});
    const int size = elementSize(to);
    // Cuts the word to the element's width, for example 0xFFFF for 2 bytes. Eight bytes are
    // handled apart because shifting a 64-bit value by 64 is undefined.
    return size == 8 ? out : out & ((uint64_t{1} << (8 * size)) - 1);
}

struct Case {
    const char* what;
    DataType from;
    uint64_t raw;
    DataType to;
    // A bit pattern already cut to the width of the target type, since convertRaw returns it that
    // way.
    uint64_t expected;
};

using T = DataType;
// A NaN becomes 0 in an integer. Going to Float16 it keeps its sign, while going to BFloat16 it
// gives 0x7FC1 for either sign.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Integers scale by the ratio of the two maxima, then truncate: UInt16 65534 * 255 / 65535 is
// 254.996, so 254. Int16 -1 to UInt16 gives -2.00003, cut to -2 and wrapped to 65534. The signed
// minimum lies just past the scaled range: Int8 -128 to Int16 would be -33025 and is held at
// -32768. With a 64-bit type involved, negatives going to unsigned give 0 and do not wrap. Float
// 0.5 to UInt8 is 127.5, cut to 127.
const Case kCases[] = {
    // Short integers rescale exactly and truncate; negatives wrap into unsigned.
    {"Int16 min to Int8", T::Int16, i(-32768), T::Int8, i(-127) & 0xFF},
    {"Int16 -1 to UInt16", T::Int16, i(-1), T::UInt16, 65534},
    {"UInt32 65537 to Int32", T::UInt32, 65537, T::Int32, 32768},
    {"UInt16 65534 to UInt8", T::UInt16, 65534, T::UInt8, 254},
    {"Int8 -1 to UInt8", T::Int8, i(-1) & 0xFF, T::UInt8, 254},
    {"Int8 -127 to UInt8", T::Int8, i(-127) & 0xFF, T::UInt8, 1},
    {"Int8 min to Int16 stays at the minimum", T::Int8, 0x80, T::Int16, 0x8000},
    {"Int16 min to Int32 stays at the minimum", T::Int16, 0x8000, T::Int32, 0x80000000},
    {"Int8 127 to Int16", T::Int8, 127, T::Int16, 32767},
    // Into and out of the wide types.
    {"Int32 -max to Int64 min", T::Int32, i(-2147483647) & 0xFFFFFFFF, T::Int64, i(INT64_MIN)},
    {"Int8 min below Int64 min", T::Int8, 0x80, T::Int64, i(INT64_MIN)},
    {"UInt32 max to UInt64 max", T::UInt32, 0xFFFFFFFF, T::UInt64, UINT64_MAX},
    {"Int8 -1 to UInt64", T::Int8, 0xFF, T::UInt64, 0},
    {"Int64 min to Int8", T::Int64, i(INT64_MIN), T::Int8, i(-127) & 0xFF},
    {"Int64 negative to UInt16", T::Int64, i(-5), T::UInt16, 0},
    {"Int64 negative to UInt32", T::Int64, i(INT64_MIN), T::UInt32, 0},
    {"UInt64 max to Int8", T::UInt64, UINT64_MAX, T::Int8, 127},
    {"UInt64 max to Int64 max", T::UInt64, UINT64_MAX, T::Int64, i(INT64_MAX)},
    {"Int64 negative to UInt64", T::Int64, i(-1), T::UInt64, 0},
    {"Int64 max to Float32", T::Int64, i(INT64_MAX), T::Float32, f32(1.0f)},
    // Floats into integers are limited, then truncated.
    {"UInt8 255 to Float32", T::UInt8, 255, T::Float32, f32(1.0f)},
    {"Int8 min to Float32", T::Int8, 0x80, T::Float32, f32(static_cast<float>(-128.0 / 127.0))},
    {"Float32 1 to Int8", T::Float32, f32(1.0f), T::Int8, 127},
    {"Float32 1 to UInt16", T::Float32, f32(1.0f), T::UInt16, 65535},
    {"Float32 1 to Int64", T::Float32, f32(1.0f), T::Int64, i(INT64_MAX)},
    {"Float32 1 to UInt64", T::Float32, f32(1.0f), T::UInt64, UINT64_MAX},
    {"Float32 0.5 to UInt8", T::Float32, f32(0.5f), T::UInt8, 127},
    {"Float32 -0.75 to Int8", T::Float32, f32(-0.75f), T::Int8, i(-95) & 0xFF},
    {"Float32 -2 to Int8", T::Float32, f32(-2.0f), T::Int8, 0x80},
    {"Float32 -2 to UInt8", T::Float32, f32(-2.0f), T::UInt8, 0},
    {"Float32 -2 to Int64", T::Float32, f32(-2.0f), T::Int64, i(INT64_MIN)},
    {"Float32 NaN to Int8", T::Float32, f32(kNaN), T::Int8, 0},
    {"Float64 NaN to UInt64", T::Float64, f64(std::nan("")), T::UInt64, 0},
    {"Float16 1 to Int16", T::Float16, 0x3C00, T::Int16, 32767},
    {"BFloat16 NaN to Int32", T::BFloat16, 0xFF81, T::Int32, 0},
    // Binary16 and bfloat16.
    {"65504 to Float16", T::Float32, f32(65504.0f), T::Float16, 0x7BFF},
    {"65520 to Float16", T::Float32, f32(65520.0f), T::Float16, 0x7C00},
    {"70000 to Float16", T::Float32, f32(70000.0f), T::Float16, 0x7C00},
    {"-0 to Float16", T::Float32, f32(-0.0f), T::Float16, 0x8000},
    {"-NaN to Float16", T::Float32, f32(-kNaN), T::Float16, 0xFE00},
    {"smallest subnormal to Float16", T::Float32, f32(0x1p-24f), T::Float16, 0x0001},
    {"half the smallest subnormal to Float16", T::Float32, f32(0x1p-25f), T::Float16, 0x0000},
    {"Int8 min to Float16", T::Int8, 0x80, T::Float16, 0xBC08},
    {"0.999 to BFloat16", T::Float32, f32(0.999f), T::BFloat16, 0x3F80},
    {"NaN to BFloat16", T::Float32, f32(kNaN), T::BFloat16, 0x7FC1},
    {"-NaN to BFloat16", T::Float32, f32(-kNaN), T::BFloat16, 0x7FC1},
    {"infinity to BFloat16", T::Float32, f32(kInf), T::BFloat16, 0x7F80},
    {"BFloat16 NaN to Float32", T::BFloat16, 0xFF81, T::Float32, 0x7FC00000},
    {"BFloat16 NaN to Float64", T::BFloat16, 0xFF81, T::Float64, 0x7FF8000000000000ull},
    {"Float16 NaN to Float32", T::Float16, 0xFE01, T::Float32, 0xFFC02000},
    {"Float16 NaN to Float64", T::Float16, 0xFE01, T::Float64, 0xFFF8040000000000ull},
    {"Float16 to BFloat16", T::Float16, 0x3C00, T::BFloat16, 0x3F80},
    {"Float64 to Float32 ties to even", T::Float64, f64(1.0 + 0x1p-24), T::Float32, f32(1.0f)},
};

} // namespace

// Integers going to float are divided by their maximum and not limited, so Int8 -128 gives
// -128/127, a little below -1. For Float16, 65520 lies halfway between 65504, the largest finite
// value, and 65536, and rounds to infinity.
TEST(Convert, ElementRules)
{
    for (const Case& c : kCases)
        EXPECT_EQ(convertRaw(c.from, c.raw, c.to), c.expected) << c.what;
}

TEST(Convert, ErrorsInOrder)
{
    float six[6] = {};
    Tensor f2x3(TensorInfo{DataType::Float32, {2, 3}}, six);
    // Six elements cannot become five. The count is checked before the output is touched, which is
    // why a null output will do here.
    EXPECT_EQ(errorOf([&] { convert_n_to(f2x3, nullptr, TensorInfo{DataType::Float32, {5}}); }),
              "Tensor Float32 [2, 3], attempt to save as Float32 [5]");
    int16_t out6[6];
    // Only the number of elements has to agree: 2 by 3 fits a flat 6.
    EXPECT_NO_THROW(convert_n_to(f2x3, out6, TensorInfo{DataType::Int16, {6}}));

    float nine[9] = {};
    Tensor f9(TensorInfo{DataType::Float32, {9}}, nine);
    // The unknown code 13 has no name to print, which leaves two spaces before its number.
    EXPECT_EQ(errorOf([&] { convert_n_to(f9, nullptr, TensorInfo{DataType(13), {9}}); }),
              "convert_n() Float32 [9] =>  [13]");

    // Equal types copy even for invalid codes.
    Tensor bad(TensorInfo{DataType::Error, {3}}, nine);
    // The output is null although there are three elements, so the call must not write anything
    // for this type.
    EXPECT_NO_THROW(convert_n_to(bad, nullptr, TensorInfo{DataType::Error, {3}}));
    Tensor bad13(TensorInfo{DataType(13), {3}}, nine);
    EXPECT_NO_THROW(convert_n_to(bad13, nullptr, TensorInfo{DataType(13), {3}}));

    // An invalid source fails in the source dispatch, even for no elements...
    float out[3];
    EXPECT_EQ(errorOf([&] { convert_n_to(bad, out, TensorInfo{DataType::Float32, {3}}); }),
              "convert_n_to(), source DataType Error [0]");
    Tensor badEmpty(TensorInfo{DataType::Error, {0}}, nine);
    EXPECT_EQ(errorOf([&] { convert_n_to(badEmpty, out, TensorInfo{DataType::Float32, {0}}); }),
              "convert_n_to(), source DataType Error [0]");
    // ...but through the normalised float only with at least one element.
    uint16_t half[3];
    // Float16 targets take each element through convert_element_n_to_float, so the error carries
    // that function's name and not the one of the source dispatch above.
    EXPECT_EQ(errorOf([&] { convert_n_to(bad, half, TensorInfo{DataType::Float16, {3}}); }),
              "convert_element_n_to_float(), DataType Error [0]");
    EXPECT_NO_THROW(convert_n_to(badEmpty, half, TensorInfo{DataType::Float16, {0}}));
    // A target dimension of -1 also passes the count check against a source without elements.
    EXPECT_NO_THROW(convert_n_to(badEmpty, half, TensorInfo{DataType::BFloat16, {-1}}));
    EXPECT_EQ(errorOf([&] { convert_element_n_to_float(nine, DataType(13), 0); }),
              "convert_element_n_to_float(), DataType  [13]");
}

namespace {

// binary16 decoded from its definition, independently of the code under test.
double referenceHalf(uint16_t h)
{
    // One sign bit, five exponent bits and ten mantissa bits.
    const int sign = h >> 15, exp = (h >> 10) & 0x1F, mant = h & 0x3FF;
    double v;
    // Zero and subnormals have no implied leading bit: 0x0001 is 1 * 2^-24. Normal numbers add
    // 1024 for it, so 0x3C00 has exponent 15 and gives 1024 * 2^-10 = 1, and 0x7BFF gives 2047 *
    // 2^5 = 65504.
    if (exp == 0)
        v = std::ldexp(mant, -24);
    else if (exp == 31)
        v = mant ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else
        v = std::ldexp(1024 + mant, exp - 25);
    // Negating also turns 0 into -0, which pattern 0x8000 needs.
    return sign ? -v : v;
}

} // namespace

TEST(Convert, EveryFloat16PatternDecodesAndSurvivesARoundTrip)
{
    std::vector<uint16_t> patterns(65536);
    for (uint32_t h = 0; h < 65536; ++h)
        patterns[h] = static_cast<uint16_t>(h);
    Tensor halves(TensorInfo{DataType::Float16, {65536}}, patterns.data());
    Tensor singles(halves, DataType::Float32);
    Tensor doubles(halves, DataType::Float64);
    // Made from the floats, not from the original halves, so it closes the round trip.
    Tensor back(singles, DataType::Float16);
    const float* f = static_cast<const float*>(singles.data());
    const double* d = static_cast<const double*>(doubles.data());
    const uint16_t* r = static_cast<const uint16_t*>(back.data());

    // The counter is wider than 16 bits because a uint16_t could never reach 65536 and the loop
    // would not end.
    for (uint32_t h = 0; h < 65536; ++h) {
        const double ref = referenceHalf(static_cast<uint16_t>(h));
        const uint32_t fb = floatBits(f[h]);
        // A NaN is unequal even to itself, so these patterns are compared as bits and skip the
        // value and round-trip checks below.
        if (std::isnan(ref)) {
            // Sign kept, payload at the top of the wider mantissa.
            ASSERT_EQ(fb, ((h & 0x8000u) << 16) | 0x7F800000u | ((h & 0x3FFu) << 13)) << h;
            uint64_t db;
            std::memcpy(&db, &d[h], 8);
            // The same for double: bit 15 moves up 48 places to bit 63, and the ten payload bits
            // move up 42 to the top of the 52-bit mantissa.
            ASSERT_EQ(db, (uint64_t(h & 0x8000u) << 48) | 0x7FF0000000000000ull | (uint64_t(h & 0x3FFu) << 42)) << h;
            continue;
        }
        ASSERT_EQ(static_cast<double>(f[h]), ref) << h;
        // Needed beside the comparison above, because 0 and -0 compare equal.
        ASSERT_EQ(std::signbit(f[h]), bool(h & 0x8000)) << h;
        ASSERT_EQ(d[h], ref) << h;
        ASSERT_EQ(r[h], h) << h;
    }
}
