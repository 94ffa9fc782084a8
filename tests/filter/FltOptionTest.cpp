/*
 * Pins the default values of the option record and its exact byte layout. A fresh record is
 * compared field by field and then with a literal image; a second record is filled with 0xAB
 * before setDefaults runs, to show that the fields are rewritten while the padding keeps its
 * bytes. The second test compares with a fresh record, so it leans on the zero padding that the
 * first one checks.
 */
#include "filter/FltOption.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FltOption, FreshRecordHoldsTheDefaultsAndZeroPadding)
{
    const FltOption o;
    EXPECT_EQ(o.currMode, 0) << "the AI mode";
    EXPECT_EQ(o.curAImode, 0);
    EXPECT_EQ(o.postAI, 0);
    EXPECT_EQ(o.ap_post_sharpen, 0);
    EXPECT_EQ(o.ap_post_refineEdges, 100);
    EXPECT_EQ(o.chkUseOldAlg, 0);
    EXPECT_EQ(o.chkAutoMode, 0);
    EXPECT_EQ(o.LmAmount, 100);
    const s_denoiseFilter& f = o.s_denoiseFilter;
    EXPECT_EQ(f.LmNoise, 30);
    EXPECT_EQ(f.LmSmooth, 30);
    EXPECT_EQ(f.CrNoise, 30);
    EXPECT_EQ(f.CrSmooth, 30);
    EXPECT_EQ(f.BlurLerp, 80);
    EXPECT_EQ(f.htBoxRestore, 0);
    EXPECT_EQ(f.htBlurRadius, 10);
    EXPECT_EQ(f.patchRadius, 2);
    EXPECT_EQ(f.halfSizeBox, 6);
    const s_denoiseSharp& s = o.s_denoiseSharp;
    EXPECT_EQ(s.sharpenEnabled, 1);
    EXPECT_EQ(s.unsharpAmount, 0);
    EXPECT_EQ(s.unsharpRadius, 20);
    EXPECT_EQ(s.refineEdges, 0);
    EXPECT_EQ(o.reserved, 0);

    // The stored image of the defaults, little-endian, padding zero.
    const unsigned char expected[84] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0,
        30, 0, 0, 0, 30, 0, 0, 0, 30, 0, 0, 0, 30, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0,
        2, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Compares the padding too, which the field checks above cannot see.
    EXPECT_EQ(std::memcmp(&o, expected, sizeof expected), 0);

    const ParameterBlock b;
    EXPECT_EQ(b.showDialog, 0);
    EXPECT_EQ(b.dialogThisRun, 0);
}

TEST(FltOption, SetDefaultsRestoresFieldsAndKeepsPadding)
{
    FltOption o;
    // A fill that matches no default makes a checked field that setDefaults skips show up as a
    // wrong value.
    std::memset(static_cast<void*>(&o), 0xAB, sizeof o);
    o.setDefaults();
    const FltOption d;
    EXPECT_EQ(o.currMode, d.currMode);
    EXPECT_EQ(o.LmAmount, 100);
    EXPECT_EQ(o.s_denoiseFilter.halfSizeBox, 6);
    EXPECT_EQ(o.s_denoiseSharp.sharpenEnabled, 1);
    EXPECT_EQ(o.reserved, 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&o);
    // The nested filter record begins at byte 28, where the image holds its first 30, so 28 + 21
    // is byte 49 of the whole.
    for (int offset : {9, 10, 11, 22, 23, 28 + 21, 28 + 22, 28 + 23, 65, 66, 67})
        EXPECT_EQ(bytes[offset], 0xAB) << "padding byte " << offset;
    // With the padding made equal, every other byte matches a fresh record.
    FltOption zeroPad = o;
    std::memset(zeroPad.padding1, 0, 3);
    std::memset(zeroPad.padding2, 0, 2);
    std::memset(zeroPad.s_denoiseFilter.padding1, 0, 3);
    std::memset(zeroPad.s_denoiseSharp.padding1, 0, 3);
    EXPECT_EQ(std::memcmp(&zeroPad, &d, sizeof d), 0);
}
