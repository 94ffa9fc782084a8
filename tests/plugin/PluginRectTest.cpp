// Image rectangle requests from the fake child in both transfer modes.

#include "PluginEntrySupport.h"
#include "RPC/RpcCodes.h"

#include <gtest/gtest.h>

namespace {

// The streams the child received, in order.
std::vector<std::string> streams(const std::string& folder)
{
    // The sequence number is kept beside the content because readdir returns entries in no fixed
    // order; sorting the pairs puts the streams back in the order they arrived.
    std::vector<std::pair<int, std::string>> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq;
            std::string name = e->d_name;
            if (name.find("-stream.bin") != std::string::npos && std::sscanf(name.c_str(), "%d-", &seq) == 1)
                found.push_back({seq, slurp(folder + "/" + name)});
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// Runs Prepare and Start with the given steps for Start; returns the streams.
std::vector<std::string> runStart(const std::string& steps, const std::string& options, HostRun* result = nullptr)
{
    // The counter gives each call a folder of its own. Tests here call runStart two or more times,
    // and a shared folder would mix the streams of one run with those of another.
    static int n = 0;
    std::string dir = testRoot() + "/rect" + std::to_string(n++);
    mkdir(dir.c_str(), 0700);
    setenv("FAKE_CHILD_DUMP", dir.c_str(), 1);
    // The leading "sret" ends Prepare, so the given steps run inside Start; the two that follow
    // end Start and the selector after it. The steps must not be empty or end in a comma, as the
    // commas are added here.
    setenv("FAKE_CHILD_STEPS", ("sret," + steps + ",sret,sret").c_str(), 1);
    HostRun r = runHost("--selectors run " + options);
    if (result)
        *result = r;
    return streams(dir);
}

} // namespace

// Sends the same three reads through both transfer modes and compares the streams byte for byte. A
// step gives left, top, right, bottom, first and last plane, rectangle number and byte count:
// 10:20:30:25 with planes 0 to 2 is 20 * 5 * 3 = 300 bytes.
TEST(PluginRect, BothModesReadTheSameRows)
{
    // Whole image, an inner rectangle, a plane subset, the mask.
    const std::string steps = "getrect:0:0:160:120:0:2:0:57600,getrect:10:20:30:25:0:2:0:300,"
                              "getrect:5:5:9:7:1:1:0:8";
    HostRun ports, advance;
    auto a = runStart(steps, "", &ports);
    auto b = runStart(steps, "--no-ports", &advance);
    EXPECT_TRUE(contains(ports.out, "selector Start (3) -> 0")) << ports.out << ports.err;
    EXPECT_TRUE(contains(advance.out, "selector Start (3) -> 0")) << advance.out << advance.err;
    // The counts are asserted because the lines below index into both vectors.
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0].size(), 57600u);
    // Row 20 of the inner rectangle starts at pixel (10, 20) of the whole image.
    EXPECT_EQ(a[1].substr(0, 60), a[0].substr((20 * 160 + 10) * 3, 60));
    // Samples are interleaved, so plane 1 of pixel (5, 5) is at (5 * 160 + 5) * 3 + 1 = 2416 in
    // the whole image.
    EXPECT_EQ(a[2][0], a[0][(5 * 160 + 5) * 3 + 1]) << "plane 1 alone";
}

// The same two reads are run with a host that fills everything and with one that fills half. The
// second read is narrower than the first, so samples left over from the first would show up in its
// lower half if they were not cleared.
TEST(PluginRect, WhatTheHostLeavesOutOfAReadIsSentAsZeros)
{
    // The host fills only the top half of the rows asked, and says so: the
    // plug-in reads again over zeros, so the rest arrives as zeros, also
    // where an earlier, wider read left its samples in the plug-in's memory.
    const std::string steps = "getrect:0:0:160:120:0:2:0:57600,getrect:0:0:80:120:0:2:0:28800";
    HostRun full, half;
    auto a = runStart(steps, "", &full);
    auto b = runStart(steps, "--short-reads", &half);
    EXPECT_TRUE(contains(half.out, "selector Start (3) -> 0")) << half.out << half.err;
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Half the bytes is also a whole number of rows: 120 rows split into 60 and 60, so for the
        // wide read top is 60 * 480 = 28800.
        const size_t bytes = a[i].size(), top = bytes / 2;
        ASSERT_EQ(b[i].size(), bytes);
        EXPECT_EQ(b[i].substr(0, top), a[i].substr(0, top)) << i;
        EXPECT_EQ(b[i].substr(top), std::string(bytes - top, '\0')) << i;
        // Makes sure the image is not black in its lower half; otherwise the zero check above
        // would pass without proving anything.
        EXPECT_NE(a[i].substr(top), std::string(bytes - top, '\0')) << i;
    }
}

// Writes 4 * 2 * 3 = 24 bytes of value 77, then reads the same area back within the same Start,
// this time as rectangle number 1.
TEST(PluginRect, WritesLandInBothModes)
{
    for (const char* mode : {"", "--no-ports"}) {
        // The first three characters of the mode keep the two output files apart: "out.png" and
        // "out--n.png".
        std::string out = testRoot() + "/out" + std::string(mode).substr(0, 3) + ".png";
        auto got = runStart("setrect:0:0:4:2:0:2:24:77,getrect:0:0:4:2:0:2:1:24", std::string(mode) + " --out " + out);
        ASSERT_EQ(got.size(), 1u) << mode;
        EXPECT_EQ(got[0], std::string(24, char(77))) << mode;
    }
}

// Each refused case breaks one rule: right before left, an edge beyond the 160 pixel width, a
// plane past the last, zero width, or an unknown rectangle number. The last case is a valid write
// that shows the same route can succeed.
TEST(PluginRect, RefusedRequests)
{
    struct Case {
        const char* steps;
        const char* options;
        // Text expected on stderr; an empty one marks a case that must succeed.
        const char* alert;
    } cases[] = {
        {"getrect:10:10:5:20:0:2:0:0", "", "Bad rectangle request\nS2M_GetRectData (bigData) [rNum=0] [10,10,5,20]"},
        {"getrect:150:0:170:10:0:2:0:600", "--no-ports", "Bad rectangle request"},
        {"getrect:0:0:10:10:0:3:0:400", "", "Bad rectangle request"},
        {"getrect:0:0:0:10:0:2:0:0", "", "Bad rectangle request"},
        {"getrect:0:0:10:10:0:0:3:100", "--no-ports", "Vorla::Thunk::processSelector(): Unexpected rect number 3"},
        {"setrect:0:0:4:2:0:2:24:1", "", ""},
    };
    for (const Case& c : cases) {
        HostRun r;
        runStart(c.steps, c.options, &r);
        if (!*c.alert) {
            EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << c.steps << r.out;
            continue;
        }
        EXPECT_TRUE(contains(r.out, "selector Start (3) -> -30100")) << c.steps << "\n" << r.out;
        EXPECT_TRUE(contains(r.err, c.alert)) << c.steps << "\n" << r.err;
        // Zero advanceState calls shows that the request was turned down before the host was asked
        // for pixels, not after a failed transfer.
        EXPECT_TRUE(contains(r.out, "advanceState calls: 0")) << "refused before any host call: " << c.steps;
    }
}

#include "platform/PIFilter.h"
#include "plugin/RectRequests.h"

// A depth other than 0 decides the size, 8 bits to the byte, and the sign is kept: -16 gives -2.
// With depth 0 the image mode decides, so RGB48 gives 2 and RGB96 gives 4. A mask takes 1 byte
// whatever the depth and mode.
TEST(PluginRect, BytesPerSampleTable)
{
    struct Case {
        int32_t depth;
        int16_t mode;
        bool mask;
        int bytes;
    } cases[] = {
        {8, kImageModeRGBColor, false, 1},   {16, kImageModeRGBColor, false, 2}, {0, kImageModeGray16, false, 2},
        {0, kImageModeRGB48, false, 2},      {0, kImageModeCMYKColor, false, 1}, {0, kImageModeRGB96, false, 4},
        {32, kImageModeGray32, false, 4},    {16, kImageModeRGB48, true, 1},     {0, kImageModeIndexedColor, false, 1},
        {-16, kImageModeRGBColor, false, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vorla::Thunk::bytesPerSample(c.depth, c.mode, c.mask), c.bytes) << c.depth << " " << c.mode;
    EXPECT_EQ(Vorla::Thunk::colourPlanes(kImageModeCMYK64), 4);
    EXPECT_EQ(Vorla::Thunk::colourPlanes(kImageModeLabColor), 3);
    EXPECT_EQ(Vorla::Thunk::colourPlanes(kImageModeIndexedColor), 0) << "no colour planes: every plane is refused";
}

// Asks for one plane at a time, with a byte count that fits (10 * 10 * 1 = 100), so the plane is
// the only thing left to refuse. Without "--no-ports" the requests go by way of channel ports.
TEST(PluginRect, IndexedColourHasNoColourPlanesInChannelPortMode)
{
    // The sample's three planes are all refused once the document is indexed.
    for (int p = 0; p < 3; ++p) {
        HostRun r;
        std::string plane = std::to_string(p);
        runStart("getrect:0:0:10:10:" + plane + ":" + plane + ":0:100", "--mode 2", &r);
        EXPECT_TRUE(contains(r.out, "selector Start (3) -> -30100")) << p << "\n" << r.out;
        EXPECT_TRUE(contains(r.err, "S2M_GetRectData failed (rNum: 0, plane: " + plane + ")")) << p << "\n" << r.err;
    }
}
