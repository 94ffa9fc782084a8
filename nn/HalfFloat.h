#pragma once
// Bit-exact binary16 and bfloat16 encoding and decoding.
#include <cstdint>
#include <cstring>

namespace Vorla::NN {

inline uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

inline double bitsDouble(uint64_t u)
{
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// binary32 -> binary16, round to nearest even, subnormals kept. A NaN becomes
// the quiet 0x7E00 and anything from 65536 up infinity, both with the sign.
inline uint16_t encodeHalf(float f)
{
    const uint32_t u = floatBits(f);
    const uint16_t sign = static_cast<uint16_t>((u >> 16) & 0x8000u);
    const uint32_t a = u & 0x7FFFFFFFu;
    if (a > 0x7F800000u)
        return sign | 0x7E00u;
    if (a >= 0x47800000u)
        return sign | 0x7C00u;
    if (a >= 0x38800000u) {
        // Normal range: rebias the exponent by 112 and round the 13 dropped
        // bits; a carry out of the mantissa steps the exponent, up to infinity.
        const uint32_t r = a - (112u << 23) + 0x0FFFu + ((a >> 13) & 1u);
        return sign | static_cast<uint16_t>(r >> 13);
    }
    if (a < 0x33000000u) // below half the smallest subnormal (ties go to zero)
        return sign;
    // Subnormal: the full 24-bit significand shifted to units of 2^-24.
    const uint32_t exp = a >> 23;
    const uint32_t mant = (a & 0x7FFFFFu) | 0x800000u;
    const uint32_t shift = 126u - exp; // 14 .. 24
    uint32_t h = mant >> shift;
    const uint32_t rest = mant & ((1u << shift) - 1u);
    const uint32_t half = 1u << (shift - 1);
    if (rest > half || (rest == half && (h & 1u)))
        ++h;
    return sign | static_cast<uint16_t>(h);
}

// binary16 -> binary32, exact. A NaN keeps its sign and its payload moves to
// the top of the wider mantissa.
inline float decodeHalf(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1Fu;
    uint32_t mant = h & 0x3FFu;
    if (exp == 0x1F)
        return bitsFloat(sign | 0x7F800000u | (mant << 13));
    if (exp != 0)
        return bitsFloat(sign | ((exp + 112u) << 23) | (mant << 13));
    if (mant == 0)
        return bitsFloat(sign);
    // Subnormal: normalise into binary32's range.
    uint32_t e = 113;
    while (!(mant & 0x400u)) {
        mant <<= 1;
        --e;
    }
    return bitsFloat(sign | (e << 23) | ((mant & 0x3FFu) << 13));
}

// binary16 -> binary64, exact, with the NaN payload at the top of the mantissa.
inline double decodeHalfDouble(uint16_t h)
{
    if ((h & 0x7C00u) == 0x7C00u && (h & 0x3FFu)) {
        const uint64_t sign = static_cast<uint64_t>(h & 0x8000u) << 48;
        return bitsDouble(sign | 0x7FF0000000000000ull | (static_cast<uint64_t>(h & 0x3FFu) << 42));
    }
    return static_cast<double>(decodeHalf(h));
}

// binary32 -> bfloat16, round to nearest even; every NaN becomes 0x7FC1.
inline uint16_t encodeBFloat16(float f)
{
    const uint32_t u = floatBits(f);
    if ((u & 0x7FFFFFFFu) > 0x7F800000u)
        return 0x7FC1u;
    return static_cast<uint16_t>((u + 0x7FFFu + ((u >> 16) & 1u)) >> 16);
}

inline bool isBFloat16NaN(uint16_t b) { return (b & 0x7FFFu) > 0x7F80u; }

inline float decodeBFloat16(uint16_t b)
{
    return isBFloat16NaN(b) ? bitsFloat(0x7FC00000u) : bitsFloat(static_cast<uint32_t>(b) << 16);
}

inline double decodeBFloat16Double(uint16_t b)
{
    return isBFloat16NaN(b) ? bitsDouble(0x7FF8000000000000ull) : static_cast<double>(decodeBFloat16(b));
}

} // namespace Vorla::NN
