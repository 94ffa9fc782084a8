/*
 * Checks which fields count when two filter settings are compared. Each table row starts from two
 * equal records in a given mode, changes one of them, and states whether equalFilterSettings
 * should still call them equal.
 */
#include "filter/SettingsCompare.h"

#include <gtest/gtest.h>

#include <functional>

// Mode 0 looks at the AI fields and ignores the classic ones; mode 1 does the reverse, and mode 7
// shows another non-zero mode noticing a classic field. Padding never counts in the rows that
// touch it.
TEST(EqualFilterSettings, ComparesTheFieldsOfTheMode)
{
    struct Case {
        const char* what;
        int mode;
        std::function<void(FltOption&)> change;
        bool equal;
    } cases[] = {
        {"mode", 0, [](FltOption& o) { o.currMode = 1; }, false},
        {"AI model", 0, [](FltOption& o) { o.curAImode = 2; }, false},
        {"post sharpening switch", 0, [](FltOption& o) { o.postAI = 1; }, false},
        {"post sharpen", 0, [](FltOption& o) { o.ap_post_sharpen = 5; }, false},
        {"post refine", 0, [](FltOption& o) { o.ap_post_refineEdges = 5; }, false},
        {"reserved", 0, [](FltOption& o) { o.reserved = 1; }, false},
        {"classic field in AI mode", 0, [](FltOption& o) { o.LmAmount = 3; o.s_denoiseFilter.LmNoise = 9; }, true},
        {"padding", 0, [](FltOption& o) { o.padding1[0] = 7; o.padding2[1] = 7; }, true},
        {"old algorithm", 1, [](FltOption& o) { o.chkUseOldAlg = 1; }, false},
        {"auto mode", 1, [](FltOption& o) { o.chkAutoMode = 1; }, false},
        {"amount", 1, [](FltOption& o) { o.LmAmount = 0; }, false},
        {"halftone switch", 1, [](FltOption& o) { o.s_denoiseFilter.htBoxRestore = 1; }, false},
        {"quality", 1, [](FltOption& o) { o.s_denoiseFilter.halfSizeBox = 3; }, false},
        {"sharpen switch", 1, [](FltOption& o) { o.s_denoiseSharp.sharpenEnabled = 0; }, false},
        {"refine", 1, [](FltOption& o) { o.s_denoiseSharp.refineEdges = 4; }, false},
        {"AI field in classic mode", 1, [](FltOption& o) { o.curAImode = 2; o.reserved = 4; o.postAI = 1; }, true},
        {"stage padding", 1, [](FltOption& o) { o.s_denoiseFilter.padding1[0] = 1; o.s_denoiseSharp.padding1[2] = 1; }, true},
        {"other mode, classic fields", 7, [](FltOption& o) { o.LmAmount = 1; }, false},
    };
    for (const Case& c : cases) {
        FltOption a;
        a.currMode = c.mode;
        // Copied after the mode is set, so the change made to b is the sole difference.
        FltOption b = a;
        c.change(b);
        EXPECT_EQ(equalFilterSettings(a, b), c.equal) << c.what;
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(equalFilterSettings(b, a), c.equal) << c.what;
    }
}
