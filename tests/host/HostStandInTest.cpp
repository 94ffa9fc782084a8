// The stand-in program driven end to end with the test plug-in module.

#include "HostFixtures.h"
#include "host/HostDescriptors.h"
#include "host/ImageFile.h"
#include "host/ImageNoise.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <fstream>

using host::ColorModel;
using host::HostImage;
using TestSupport::RunResult;
using hosttest::runCommand;
using hosttest::runStandIn;
using hosttest::standInCommand;

namespace {

// The path of the test plug-in module, set by the build.
const std::string kFilter = CALMORA_TEST_FILTER_MODULE;

// Stores an image and returns its path, so that a test can build its input in one expression.
// ASSERT cannot be used in a function that returns a value. A failed write is therefore reported
// with EXPECT, and the path comes back all the same.
std::string write(const std::string& dir, const std::string& name, const HostImage& image)
{
    const std::string path = dir + "/" + name;
    std::string error;
    EXPECT_TRUE(host::writeImage(path, image, &error)) << error;
    return path;
}

// After a failed read the image comes back as readImage left it. The failure is already reported
// here, and the caller's comparisons go on with that image.
HostImage read(const std::string& path)
{
    HostImage image;
    std::string error;
    EXPECT_TRUE(host::readImage(path, image, &error)) << error;
    return image;
}

// Takes the image by value, so the caller's document stays as it was. Every plane is reversed,
// alpha included: at 8 bits 10 becomes 245, at 16 bits it becomes 32758.
HostImage inverted(HostImage image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int p = 0; p < image.planes(); ++p) image.setSample(x, y, p, image.maxValue() - image.sample(x, y, p));
    return image;
}

// Lines of the plug-in's selector trace, in order.
std::vector<int> selectorsSeen(const RunResult& r)
{
    // Searches the output for the trace prefix and reads the number right after it. The prefix is
    // 17 characters long, and atoi stops at the first character that is not a digit, so "filter:
    // selector 3 playInfo 2" gives 3.
    std::vector<int> seen;
    for (size_t pos = r.out.find("filter: selector "); pos != std::string::npos;
         pos = r.out.find("filter: selector ", pos + 1))
        seen.push_back(std::atoi(r.out.c_str() + pos + 17));
    return seen;
}

TEST(HostStandIn, SelectorSequenceLikeAHost)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "in.tif", hosttest::patternImage(ColorModel::RGB, 8, false));

    RunResult about = runStandIn("", {"--plugin", kFilter, "--in", in, "--selectors", "about"});
    EXPECT_EQ(about.exitCode, 0) << about.out;
    EXPECT_EQ(selectorsSeen(about), std::vector<int>({0}));
    EXPECT_TRUE(about.has("selector About (0) -> 0")) << about.out;

    RunResult plain = runStandIn("", {"--plugin", kFilter, "--in", in});
    EXPECT_EQ(plain.exitCode, 0) << plain.out;
    // Parameters, Prepare, Start and Finish. No Continue appears, because Start leaves nothing for
    // it to do when the plug-in can call advanceState.
    EXPECT_EQ(selectorsSeen(plain), std::vector<int>({1, 2, 3, 5}));
    for (const char* line : {"selector Parameters (1) -> 0", "selector Prepare (2) -> 0", "selector Start (3) -> 0",
                             "selector Finish (5) -> 0"})
        EXPECT_TRUE(plain.has(line)) << line << "\n" << plain.out;

    // 83 x 45 in 37-pixel tiles: 3 x 2 tiles, one Continue for each.
    RunResult tiles = runStandIn("copy,continue", {"--plugin", kFilter, "--in", in, "--no-advancestate"});
    EXPECT_EQ(tiles.exitCode, 0) << tiles.out;
    // 83 / 37 rounds up to 3 and 45 / 37 to 2, which makes the six 4s. Without advanceState the
    // host has to hand over the tiles one at a time through Continue.
    EXPECT_EQ(selectorsSeen(tiles), std::vector<int>({1, 2, 3, 4, 4, 4, 4, 4, 4, 5}));

    RunResult failing = runStandIn("fail", {"--plugin", kFilter, "--in", in});
    // An error returned by the plug-in ends with status 1, while the host's own refusals in the
    // tests below end with 2.
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_TRUE(failing.has("selector Start (3) -> -30")) << failing.out;
    EXPECT_TRUE(failing.has("error string: test failure text")) << failing.out;
    EXPECT_EQ(selectorsSeen(failing), std::vector<int>({1, 2, 3})) << "no Finish after a failed Start";
}

// One input document: the file name, whose extension picks the format, and the kind of image to
// put in it.
struct Fixture {
    const char* name;
    ColorModel model;
    int depth;
    bool alpha;
};

// Both depths appear for each colour model, some with alpha and some without. CMYK is tried as
// TIFF only, since the host refuses to write it as PNG.
const Fixture kFixtures[] = {
    {"gray8.tif", ColorModel::Gray, 8, false},   {"gray16.tif", ColorModel::Gray, 16, true},
    {"rgb8.tif", ColorModel::RGB, 8, true},      {"rgb16.tif", ColorModel::RGB, 16, false},
    {"cmyk8.tif", ColorModel::CMYK, 8, false},   {"cmyk16.tif", ColorModel::CMYK, 16, true},
    {"gray8.png", ColorModel::Gray, 8, false},   {"gray16.png", ColorModel::Gray, 16, false},
    {"rgb8.png", ColorModel::RGB, 8, true},      {"rgb16.png", ColorModel::RGB, 16, true},
    {"grayalpha8.png", ColorModel::Gray, 8, true}, {"grayalpha16.png", ColorModel::Gray, 16, true},
};

// Every way of moving pixels gives the same document: unchanged for a copy,
// inverted for an invert.
TEST(HostStandIn, CopyAndInvertThroughEveryPixelPath)
{
    const std::string dir = hosttest::scratchDir();
    for (const Fixture& f : kFixtures) {
        const HostImage original = hosttest::patternImage(f.model, f.depth, f.alpha);
        const std::string in = write(dir, f.name, original);
        for (const char* path : {"", "ports", "continue", "big"}) {
            for (const char* op : {"copy", "invert"}) {
                SCOPED_TRACE(std::string(f.name) + " " + op + " " + path);
                // The name holds the operation, the path and the fixture, so a result left by an
                // earlier run can never be taken for this one.
                const std::string out = dir + "/out-" + op + "-" + path + "-" + f.name;
                RunResult r = runStandIn(std::string(op) + "," + path, {"--plugin", kFilter, "--in", in, "--out", out});
                ASSERT_EQ(r.exitCode, 0) << r.out;
                const HostImage result = read(out);
                const HostImage expected = std::string(op) == "copy" ? original : inverted(original);
                EXPECT_EQ(result.model, expected.model);
                EXPECT_EQ(result.alpha, expected.alpha);
                // The buffers are compared inside EXPECT_TRUE, so a mismatch does not print their
                // whole contents. SCOPED_TRACE names the combination instead.
                EXPECT_TRUE(result.data == expected.data);
            }
        }
    }
}

// 16-bit samples of a file not written by the stand-in land on the host's
// 0-32768 scale and come back rounded; the stand-in's own files survive.
TEST(HostStandIn, SixteenBitSamplesFollowTheHostMapping)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = dir + "/foreign16.tif";
    // 256 * 256 = 65536 pixels, just enough for each 16-bit value to appear once, at x = value %
    // 256 and y = value / 256.
    const int w = 256, h = 256;
    {
        TIFF* t = TIFFOpen(in.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::vector<uint16_t> row(w);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[x] = uint16_t(y * 256 + x);   // every 16-bit value once
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFClose(t);
    }
    const std::string out = dir + "/foreign16-out.tif";
    RunResult r = runStandIn("copy", {"--plugin", kFilter, "--in", in, "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.out;

    TIFF* t = TIFFOpen(out.c_str(), "r");
    ASSERT_TRUE(t);
    std::vector<uint16_t> row(w);
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        TIFFReadScanline(t, row.data(), y, 0);
        for (int x = 0; x < w; ++x) {
            const uint16_t v = uint16_t(y * 256 + x);
            // The expected value is the round trip through the host's scale and not v itself:
            // 65536 file values share 32769 host levels, so some of them must merge. The
            // comparison adds 0 or 1 for each pixel, which leaves one check at the end instead of
            // 65536.
            mismatches += row[x] != host::hostToFile16(host::fileToHost16(v));
        }
    }
    TIFFClose(t);
    EXPECT_EQ(mismatches, 0);

    // The stand-in's own output, run again, comes back sample for sample.
    const std::string again = dir + "/again.tif";
    ASSERT_EQ(runStandIn("copy", {"--plugin", kFilter, "--in", out, "--out", again}).exitCode, 0);
    // Whole files are compared, so the header and tags have to settle after the first run as well
    // as the samples.
    EXPECT_TRUE(TestSupport::slurp(out) == TestSupport::slurp(again));
}

TEST(HostStandIn, RecordedDescriptorReplaysWithoutDialog)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "in.png", hosttest::patternImage(ColorModel::RGB, 8, false));
    const std::string file = dir + "/recorded.txt";

    // The first run records the descriptor that the three runs after it depend on: one loads the
    // file without a dialog, one with it, and the last names a file that does not exist.
    RunResult record = runStandIn("write-descriptor", {"--plugin", kFilter, "--in", in, "--descriptor", file});
    ASSERT_EQ(record.exitCode, 0) << record.out;
    EXPECT_TRUE(record.has("filter: wrote descriptor: 0"));
    EXPECT_TRUE(record.has("descriptor saved: " + file));

    host::Descriptor saved;
    std::string error;
    ASSERT_TRUE(host::loadDescriptorFile(file, saved, &error)) << error;
    EXPECT_EQ(saved.recordInfo, kRecordInfoDialogRequired) << "recordInfo as the plug-in wrote it";
    // These are the seven keys that the replay prints further down.
    EXPECT_EQ(saved.entries.size(), 7u);

    RunResult replay =
        runStandIn("read-descriptor", {"--plugin", kFilter, "--in", in, "--descriptor", file, "--no-dialog"});
    ASSERT_EQ(replay.exitCode, 0) << replay.out;
    // With --no-dialog the host starts at Prepare, so the plug-in has to take its settings from
    // the descriptor. The trace line below shows playInfo 2 for this case.
    EXPECT_EQ(selectorsSeen(replay), std::vector<int>({2, 3, 5})) << "a replay skips Parameters";
    EXPECT_TRUE(replay.has("filter: selector 3 playInfo 2 recordInfo 1 descriptor 1")) << replay.out;
    // Both fractions, -12.625 and 42.5, have exact binary forms, so their printed text does not
    // depend on rounding.
    for (const char* line : {"key kTxt TEXT noise level|second line", "key kBoo bool 1", "key kDbl doub -12.625",
                             "key kEnm enum Fast", "key kLng long -123456", "key kUnt UntF #Pxl 42.5",
                             "key kStr TEXT short", "read descriptor closed: 0"})
        EXPECT_TRUE(replay.has(std::string("filter: ") + line)) << line << "\n" << replay.out;

    RunResult dialog = runStandIn("", {"--plugin", kFilter, "--in", in, "--descriptor", file});
    ASSERT_EQ(dialog.exitCode, 0) << dialog.out;
    // Without --no-dialog the same descriptor still reaches the plug-in, but Parameters is called
    // first and playInfo is 1 instead of 2.
    EXPECT_TRUE(dialog.has("filter: selector 1 playInfo 1 recordInfo 1 descriptor 1")) << dialog.out;

    RunResult missing =
        runStandIn("", {"--plugin", kFilter, "--in", in, "--descriptor", dir + "/none.txt", "--no-dialog"});
    // A replay with nothing to replay is refused with status 2. It does not fall back to the
    // dialog.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.has("no recorded descriptor to replay")) << missing.out;
}

TEST(HostStandIn, SwitchesWithdrawWhatTheHostOffers)
{
    const std::string dir = hosttest::scratchDir();
    HostImage image = hosttest::patternImage(ColorModel::RGB, 8, true);
    // 18 bytes that are not a real colour profile. The host must carry them as they are, so the
    // report can be checked for both the size and the text.
    image.icc = "fake profile bytes";
    const std::string in = write(dir, "report.tif", image);

    // Extra switches for one run, and a piece of text that the report must then contain.
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    // The entries without switches fix what the host offers by default. Most of the others repeat
    // such a line with one switch's effect in it, so a switch that also withdrew a neighbour on
    // that line would fail. With --obsolete-property the title must still arrive, now through the
    // old call alone.
    const Case cases[] = {
        {{}, "filter: hostSig 8BIM"},
        {{}, "filter: ps10 1 bigdoc 1 ports 1 docinfo 1 advanceState 1"},
        {{}, "filter: handles 1 resources 1 properties 1 obsolete 1 colorservices 1 descriptors 1 spbasic 1"},
        {{}, "filter: imageMode 3 depth 8 planes 4 size 83x45 transparency 1 haveMask 0"},
        {{}, "filter: channels 3 transparency 1 selection 0"},
        {{}, "filter: icc size 18 handle 18 bytes fake profile bytes canUse 1"},
        {{}, "filter: title 0 report.tif"},
        {{"--sig", "PSP0"}, "filter: hostSig PSP0"},
        {{"--no-ps10"}, "filter: ps10 0 bigdoc 1 ports 1 docinfo 1 advanceState 1"},
        {{"--no-bigdoc"}, "filter: ps10 1 bigdoc 0 ports 1 docinfo 1 advanceState 1"},
        {{"--no-ports"}, "filter: ps10 1 bigdoc 1 ports 0 docinfo 1 advanceState 1"},
        {{"--no-docinfo"}, "filter: ps10 1 bigdoc 1 ports 1 docinfo 0 advanceState 1"},
        {{"--no-advancestate"}, "filter: ps10 1 bigdoc 1 ports 1 docinfo 1 advanceState 0"},
        {{"--no-handles"}, "filter: handles 0 resources 1"},
        {{"--no-resources"}, "filter: handles 1 resources 0"},
        {{"--no-properties"}, "properties 0 obsolete 0 colorservices 1"},
        {{"--obsolete-property"}, "properties 0 obsolete 1 colorservices 1"},
        {{"--obsolete-property"}, "filter: title 0 report.tif"},
        {{"--no-colorservices"}, "obsolete 1 colorservices 0 descriptors 1"},
        {{"--no-descriptors"}, "colorservices 1 descriptors 0"},
        {{"--no-spbasic"}, "descriptors 1 spbasic 0"},
        {{"--mode", "9"}, "filter: imageMode 9 depth 8"},
        {{"--mode", "2"}, "filter: imageMode 2 depth 8"},
        {{"--float-coord", "-5,7"}, "filter: floatCoord -5,7"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", kFilter, "--in", in};
        // The case's own switches go after the common ones, and each case gets a run of its own,
        // so nothing carries over between them.
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runStandIn("report", args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(r.has(c.expected)) << c.expected << "\n" << r.out;
    }

    // The profile survives into the output files, TIFF and PNG alike.
    for (const char* name : {"icc-out.tif", "icc-out.png"}) {
        const std::string out = dir + "/" + name;
        ASSERT_EQ(runStandIn("copy", {"--plugin", kFilter, "--in", in, "--out", out}).exitCode, 0);
        // The profile is read back with the host's own reader, which must find the same 18 bytes
        // in both formats.
        EXPECT_EQ(read(out).icc, "fake profile bytes") << name;
    }
}

TEST(HostStandIn, MaskArrivesAsMaskDataAndSelection)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "doc.tif", hosttest::patternImage(ColorModel::RGB, 16, false));
    // The default size matches the document's 83 x 45, as the host demands. The mask has 8 bits
    // although the document has 16, so the two depths are independent.
    const HostImage maskImage = hosttest::patternImage(ColorModel::Gray, 8, false);
    const std::string mask = write(dir, "mask.png", maskImage);

    // A running sum over the samples row by row, with unsigned wrap-around at 32 bits. The factor
    // 31 makes it depend on the order, so swapped rows or columns would change it. The plug-in
    // prints the same sum over what it received.
    uint32_t expected = 0;
    for (int y = 0; y < maskImage.height; ++y)
        for (int x = 0; x < maskImage.width; ++x) expected = expected * 31 + maskImage.sample(x, y, 0);

    RunResult r = runStandIn("report,mask", {"--plugin", kFilter, "--in", in, "--mask", mask});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.has("haveMask 1")) << r.out;
    EXPECT_TRUE(r.has("selection 1")) << r.out;
    // One byte for each of the 83 columns, so the mask rows arrive without padding.
    EXPECT_TRUE(r.has("filter: maskData " + std::to_string(expected) + " rowBytes 83")) << r.out;
    EXPECT_TRUE(r.has("filter: selection " + std::to_string(expected) + " (0)")) << r.out;

    RunResult none = runStandIn("mask", {"--plugin", kFilter, "--in", in});
    EXPECT_TRUE(none.has("filter: maskData none (0)")) << none.out;

    // A 9 x 9 mask does not fit the document and is refused with status 2 before it can be used.
    RunResult wrongSize = runStandIn("", {"--plugin", kFilter, "--in", in, "--mask",
                                          write(dir, "small.png", hosttest::patternImage(ColorModel::Gray, 8, false, 9, 9))});
    EXPECT_EQ(wrongSize.exitCode, 2);
    EXPECT_TRUE(wrongSize.has("the mask must have the document's size")) << wrongSize.out;
}

TEST(HostStandIn, AbortAndProgressAreCounted)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "in.tif", hosttest::patternImage(ColorModel::Gray, 8, false));
    RunResult r = runStandIn("abort", {"--plugin", kFilter, "--in", in, "--abort-after", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // --abort-after 3 lets three calls answer false, so the fourth is the first to answer true.
    // The plug-in stops asking there, which is why the host also counts 4.
    EXPECT_TRUE(r.has("filter: abort answered true at call 4")) << r.out;
    EXPECT_TRUE(r.has("abortProc calls: 4")) << r.out;
    EXPECT_TRUE(r.has("progressProc calls: 7")) << r.out;

    RunResult never = runStandIn("abort", {"--plugin", kFilter, "--in", in});
    EXPECT_TRUE(never.has("filter: abort answered true at call 101")) << never.out;
}

TEST(HostStandIn, SuitesThroughTheBasicSuite)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "title.tif", hosttest::patternImage(ColorModel::Gray, 8, false));
    // The common arguments for the four runs below. The last three work on copies with one switch
    // added, so no switch leaks into the next run.
    const std::vector<std::string> args = {"--plugin", kFilter, "--in", in, "--selectors", "run"};

    RunResult r = runStandIn("suites", args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Each line is looked for anywhere in the output, so the list does not check their order. The
    // pairs with "again -50" show that a second release of the same object is refused, and the
    // closing line with three zeros shows that nothing the suites made is left alive.
    for (const char* line : {
             "filter: unknown suite: 1394689636",   // 'S!Fd': the handle suite exists in version 2 only
             "filter: acquire df135115-c769-11d0-8079-00c04fd7ec47 2: 0",
             "filter: acquire AS ZString Suite 1: 0",
             "filter: puts 0 0 0 0 0 0",
             "filter: gets 0 0 0 0 0 0: -7 2.5 5 hel Mode Fast 1",   // GetString keeps room for the NUL
             "filter: missing key: -50",
             "filter: release zstring 0, again -50",
             "filter: play 0 ",
             "filter: free 0, again -50",
             "filter: reference 0 0 0 0",
             "filter: get 0 title.tif",
             "filter: ids 0 0 Gsnb 1",
             "filter: history callback: abort 0",
             "filter: suspend history 7",   // the callback's result comes back
             "filter: plugin name 0",
             "filter: foreign plugin ref -50",
             "suite df135115-c769-11d0-8079-00c04fd7ec47 version 2: acquired 1, released 1",
             "suite event: Play GsnB keys 6 options 3",
             "suite event: SuspendHistory end 7",
             "suite objects alive: descriptors 0, references 0, zstrings 0",
         })
        EXPECT_TRUE(r.has(line)) << line << "\n" << r.out;

    // The suites are still handed out here, but the play call reports an error, and the plug-in
    // must receive both the number and its text.
    RunResult failing = runStandIn("suites", [&] {
        auto a = args;
        a.push_back("--fail-suites");
        return a;
    }());
    EXPECT_TRUE(failing.has("filter: play -25920 the host stand-in was told to fail")) << failing.out;

    RunResult refused = runStandIn("suites", [&] {
        auto a = args;
        a.push_back("--fail-acquire");
        return a;
    }());
    // The refused suite answers with 1394689636, the same code as the unknown suite in the first
    // run.
    EXPECT_TRUE(refused.has("filter: acquire df135115-c769-11d0-8079-00c04fd7ec47 2: 1394689636")) << refused.out;

    RunResult withdrawn = runStandIn("suites", [&] {
        auto a = args;
        a.push_back("--no-spbasic");
        return a;
    }());
    EXPECT_TRUE(withdrawn.has("filter: no basic suite")) << withdrawn.out;
}

// Startup failures: one clear line, a non-zero status, no crash.
TEST(HostStandIn, StartupFailuresAreOneClearLine)
{
    const std::string dir = hosttest::scratchDir();
    const std::string in = write(dir, "in.tif", hosttest::patternImage(ColorModel::Gray, 8, false));
    {
        // Output of a literal stops at the NUL, so the file holds just the three bytes II*, the
        // beginning of a little-endian TIFF header with nothing behind it. The temporary stream
        // closes the file at the end of the statement.
        std::ofstream(dir + "/broken.tif") << "II*\0 not really";
    }
    // A complete argument list, unlike the tests above that add to a common one, since the
    // required switches are themselves under test here.
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    // For the absent and the broken image only the "host: " prefix is expected, because the rest
    // of that line may come from the system or from a library.
    const Case cases[] = {
        {{"--plugin", dir + "/missing.so", "--in", in}, "host: cannot load plug-in: "},
        {{"--plugin", CALMORA_TEST_NOENTRY_MODULE, "--in", in}, "host: plug-in has no ENTRYPOINT: "},
        {{"--plugin", kFilter, "--in", dir + "/absent.tif"}, "host: "},
        {{"--plugin", kFilter, "--in", dir + "/broken.tif"}, "host: "},
        {{"--plugin", kFilter, "--in", in, "--out", dir + "/out.bmp"}, "unknown output type"},
        {{"--plugin", kFilter, "--in", in, "--selectors", "about,explode"}, "unknown selector 'explode'"},
        {{"--plugin", kFilter, "--in", in, "--sig", "toolong"}, "--sig needs exactly four characters"},
        {{"--plugin", kFilter}, "--plugin and --in are required"},
    };
    for (const Case& c : cases) {
        RunResult r = runStandIn("", c.args);
        EXPECT_NE(r.exitCode, 0) << r.out;
        // A shell reports a program killed by signal n as 128 + n, for example 139 for a
        // segmentation fault. A status below 128 therefore means that the program ended by itself.
        EXPECT_LT(r.exitCode, 128) << "no crash: " << r.out;
        EXPECT_TRUE(r.has(c.expected)) << c.expected << "\n" << r.out;
    }
    RunResult cmykPng = runStandIn("copy", {"--plugin", kFilter, "--in",
                                            write(dir, "c.tif", hosttest::patternImage(ColorModel::CMYK, 8, false)),
                                            "--out", dir + "/c.png"});
    EXPECT_EQ(cmykPng.exitCode, 2);
    EXPECT_TRUE(cmykPng.has("PNG cannot hold CMYK")) << cmykPng.out;
}

// A PNG file of the given header fields, optional palette and transparency
// chunks and unfiltered rows (each row's filter byte included in `rows`).
std::string pngFile(const std::string& path, uint32_t w, uint32_t h, int depth, int colourType, const std::string& rows,
                    const std::string& palette = {}, const std::string& transparency = {})
{
    // PNG stores its numbers with the high byte first, so 258 is appended as 0, 0, 1, 2.
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
    };
    // Appends one chunk: length, type, data, checksum. The length counts the data alone, while the
    // checksum covers the type and the data. Getting either wrong would have the file rejected for
    // damage instead of testing what its header says.
    auto chunk = [&](std::string& out, const std::string& type, const std::string& data) {
        be32(out, uint32_t(data.size()));
        const std::string body = type + data;
        out += body;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += char(depth);
    ihdr += char(colourType);
    ihdr += std::string(3, '\0'); // deflate, adaptive filtering, no interlace
    std::string file("\x89PNG\r\n\x1a\n", 8);
    chunk(file, "IHDR", ihdr);
    // PNG wants the palette before the transparency chunk, and both before the pixel data, so the
    // order of these calls matters.
    if (!palette.empty()) chunk(file, "PLTE", palette);
    if (!transparency.empty()) chunk(file, "tRNS", transparency);
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    // packedSize goes in as the room available and comes back as the size used. The string is then
    // cut to it, otherwise the chunk would end in unused zero bytes.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    packed.resize(packedSize);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", "");
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// A PNG file whose header claims w x h RGB pixels, with one row of pixel data
// at most: decoding stops long before the end.
std::string pngHeaderOnly(const std::string& path, uint32_t w, uint32_t h)
{
    // A row is one filter byte and three bytes for each pixel. The width is capped at 4096 pixels,
    // so even a claimed width of 100000 writes only 1 + 3 * 4096 = 12289 bytes before compression.
    return pngFile(path, w, h, 8, 2, std::string(1 + 3 * size_t(std::min<uint32_t>(w, 4096)), '\0'));
}

// The colour type and depth in a PNG file's header.
std::pair<int, int> pngTypeAndDepth(const std::string& path)
{
    // The signature takes 8 bytes, the chunk's length and type 8, the width and height 8. The
    // depth is therefore byte 24 and the colour type byte 25, the last one needed. The pair is
    // returned with the type first.
    std::ifstream in(path, std::ios::binary);
    std::string head(26, '\0');
    in.read(head.data(), 26);
    return {int(static_cast<unsigned char>(head[25])), int(static_cast<unsigned char>(head[24]))};
}

// Gray with alpha goes out as gray with alpha, and so does gray with a
// transparent value; 1-bit gray comes back as 8-bit gray, a palette image as
// RGB (the host holds neither form).
TEST(HostStandIn, PngColourTypesSurviveARun)
{
    const std::string dir = hosttest::scratchDir();
    // An input file, the form it must take in the host, and the colour type and depth expected in
    // the output. The files are written while the table is being filled in. Their rows are built
    // with explicit lengths, because they begin with a zero filter byte at which a plain literal
    // would end.
    struct Case {
        const char* name;
        std::string in;
        ColorModel model;
        bool alpha;
        int type, depth;
    } cases[] = {
        {"gray+alpha 8", pngFile(dir + "/ga8.png", 2, 1, 8, 4, std::string("\0\x10\x80\xF0\xFF", 5)),
         ColorModel::Gray, true, 4, 8},
        {"gray+alpha 16", pngFile(dir + "/ga16.png", 1, 1, 16, 4, std::string("\0\x12\x34\xAB\xCD", 5)),
         ColorModel::Gray, true, 4, 16},
        {"1-bit gray", pngFile(dir + "/g1.png", 8, 1, 1, 0, std::string("\0\xA5", 2)), ColorModel::Gray, false, 0, 8},
        {"palette", pngFile(dir + "/p8.png", 2, 1, 8, 3, std::string("\0\x00\x01", 3), std::string("\xFF\0\0\0\0\xFF", 6)),
         ColorModel::RGB, false, 2, 8},
        {"gray 8, transparent value",
         pngFile(dir + "/gt8.png", 2, 1, 8, 0, std::string("\0\x10\xF0", 3), {}, std::string("\0\x10", 2)),
         ColorModel::Gray, true, 4, 8},
        {"gray 16, transparent value",
         pngFile(dir + "/gt16.png", 2, 1, 16, 0, std::string("\0\x12\x34\xAB\xCD", 5), {}, std::string("\xAB\xCD", 2)),
         ColorModel::Gray, true, 4, 16},
        {"1-bit gray, transparent value",
         pngFile(dir + "/gt1.png", 8, 1, 1, 0, std::string("\0\xA5", 2), {}, std::string("\0\x01", 2)),
         ColorModel::Gray, true, 4, 8},
        {"RGB 8, transparent colour",
         pngFile(dir + "/rt8.png", 2, 1, 8, 2, std::string("\0\x11\x22\x33\x44\x55\x66", 7), {},
                 std::string("\0\x11\0\x22\0\x33", 6)),
         ColorModel::RGB, true, 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read once before the run as the reference. The output, read in the same way, must give
        // the same samples, whatever form the input file had.
        const HostImage in = read(c.in);
        EXPECT_EQ(in.model, c.model);
        EXPECT_EQ(in.alpha, c.alpha);
        const std::string out = c.in + ".out.png";
        RunResult r = runStandIn("copy", {"--plugin", kFilter, "--in", c.in, "--out", out});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(pngTypeAndDepth(out), std::make_pair(c.type, c.depth));
        const HostImage back = read(out);
        EXPECT_EQ(back.model, c.model);
        EXPECT_EQ(back.alpha, c.alpha);
        EXPECT_TRUE(back.data == in.data);
    }
    // The samples themselves, for the 8-bit gray with alpha.
    const HostImage ga = read(dir + "/ga8.png");
    EXPECT_EQ(ga.sample(0, 0, 0), 0x10u);
    EXPECT_EQ(ga.sample(0, 0, 1), 0x80u);
    EXPECT_EQ(ga.sample(1, 0, 0), 0xF0u);
    EXPECT_EQ(ga.sample(1, 0, 1), 0xFFu);
    // The transparent value becomes alpha 0 and keeps its value; every other
    // value gets full alpha.
    const HostImage gt = read(dir + "/gt8.png");
    EXPECT_EQ(gt.sample(0, 0, 0), 0x10u);
    EXPECT_EQ(gt.sample(0, 0, 1), 0u);
    EXPECT_EQ(gt.sample(1, 0, 0), 0xF0u);
    EXPECT_EQ(gt.sample(1, 0, 1), 0xFFu);
    const HostImage gt1 = read(dir + "/gt1.png");
    for (int x = 0; x < 8; ++x) {
        // The leftmost pixel is the highest bit, so 0xA5, binary 10100101, gives white at x = 0,
        // 2, 5 and 7.
        const bool white = (0xA5 >> (7 - x)) & 1;
        EXPECT_EQ(gt1.sample(x, 0, 0), white ? 0xFFu : 0u) << x;
        EXPECT_EQ(gt1.sample(x, 0, 1), white ? 0u : 0xFFu) << x; // white is the transparent value
    }
    const HostImage gt16 = read(dir + "/gt16.png");
    // The second pixel equals the transparent value. It keeps its gray, converted to the host's
    // scale, and gets alpha 0, while the first gets the full 16-bit alpha of 32768.
    EXPECT_EQ(gt16.sample(1, 0, 0), host::fileToHost16(0xABCD));
    EXPECT_EQ(gt16.sample(1, 0, 1), 0u);
    EXPECT_EQ(gt16.sample(0, 0, 1), 32768u);
    const HostImage rt = read(dir + "/rt8.png");
    // The first pixel is exactly the transparent colour 11 22 33 and so has alpha 0; the second
    // differs from it and is opaque.
    const uint32_t expected[2][4] = {{0x11, 0x22, 0x33, 0}, {0x44, 0x55, 0x66, 0xFF}};
    for (int x = 0; x < 2; ++x)
        for (int p = 0; p < 4; ++p) EXPECT_EQ(rt.sample(x, 0, p), expected[x][p]) << x << "," << p;
}

// A TIFF output is compressed only when its document came from a compressed
// file: uncompressed in, uncompressed out; LZW in, LZW out; a PNG's
// document, as TIFF, LZW. Every run keeps the samples.
TEST(HostStandIn, TiffCompressionFollowsTheSource)
{
    auto compressionOf = [](const std::string& path) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // Stays 0 when the file cannot be opened. COMPRESSION_NONE is 1, so an unreadable file
        // cannot pass for an uncompressed one. The defaulted getter supplies 1 when the file has
        // no compression tag.
        uint16_t c = 0;
        if (tif) {
            TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c);
            TIFFClose(tif);
        }
        return c;
    };
    const std::string dir = hosttest::scratchDir();
    HostImage image = host::cleanPicture(40, 30, 16);
    std::string error;
    ASSERT_TRUE(host::writeImage(dir + "/plain.tif", image, &error)) << error;
    EXPECT_EQ(compressionOf(dir + "/plain.tif"), COMPRESSION_NONE);
    // The pixels stay the same and only this flag changes, so it alone must decide between the
    // plain and the LZW file.
    image.compressed = true;
    ASSERT_TRUE(host::writeImage(dir + "/lzw.tif", image, &error)) << error;
    ASSERT_TRUE(host::writeImage(dir + "/in.png", image, &error)) << error;
    EXPECT_EQ(compressionOf(dir + "/lzw.tif"), COMPRESSION_LZW);
    const struct {
        std::string in, out;
        uint16_t compression;
    } cases[] = {{dir + "/plain.tif", dir + "/plain-out.tif", COMPRESSION_NONE},
                 {dir + "/lzw.tif", dir + "/lzw-out.tif", COMPRESSION_LZW},
                 {dir + "/in.png", dir + "/png-out.tif", COMPRESSION_LZW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        RunResult r = runStandIn("copy", {"--plugin", kFilter, "--in", c.in, "--out", c.out});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(compressionOf(c.out), c.compression);
        // The samples are compared through the reader, since compressed and uncompressed files
        // differ byte for byte even when the picture is the same.
        EXPECT_TRUE(read(c.out).data == read(c.in).data);
    }
}

// A header claiming a huge image is refused before anything of its size is
// allocated (the run would otherwise take gigabytes).
TEST(HostStandIn, AHugePngHeaderIsRefusedBeforeDecoding)
{
    const std::string dir = hosttest::scratchDir();
    // 100000 x 100000 is far too big in total. 400000 x 10 has only 4 million pixels, so its width
    // must be what is refused. 30000 x 30000 has sides that pass, but 900 million pixels together.
    struct Case {
        uint32_t w, h;
        const char* expected;
    } cases[] = {{100000, 100000, "too large"}, {400000, 10, "is out of range"}, {30000, 30000, "too large"}};
    for (const Case& c : cases) {
        const std::string in = pngHeaderOnly(dir + "/huge.png", c.w, c.h);
        host::HostImage image;
        std::string error;
        // The reader is tried directly first and then through the program, so the refusal is shown
        // both as a returned message and as status 2 with a line for the user.
        EXPECT_FALSE(host::readImage(in, image, &error));
        EXPECT_NE(error.find("huge.png: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        RunResult r = runStandIn("copy", {"--plugin", kFilter, "--in", in});
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_TRUE(r.has("host: " + in + ": image")) << r.out;
        EXPECT_TRUE(r.has(c.expected)) << r.out;
    }
}

// An output that cannot be written is refused before the plug-in is called:
// a missing folder, an unknown type, a folder in the way, CMYK into PNG.
TEST(HostStandIn, AnUnwritableOutputIsRefusedBeforeTheFilterRuns)
{
    const std::string dir = hosttest::scratchDir();
    const std::string rgb = write(dir, "in.tif", hosttest::patternImage(ColorModel::RGB, 8, false));
    const std::string cmyk = write(dir, "cmyk.tif", hosttest::patternImage(ColorModel::CMYK, 8, false));
    struct Case {
        std::string in, out;
        const char* expected;
    };
    // The third case names the scratch folder itself as the output, which exists but is not a
    // file. The last one fails because of the document and not the path: the same name would do
    // for RGB.
    const Case cases[] = {
        {rgb, dir + "/missing/out.png", "no folder"},
        {rgb, dir + "/out.jpg", "unknown output type"},
        {rgb, dir, "not a regular file"},
        {cmyk, dir + "/out.png", "PNG cannot hold CMYK"},
    };
    for (const Case& c : cases) {
        RunResult r = runStandIn("copy", {"--plugin", kFilter, "--in", c.in, "--out", c.out});
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_TRUE(r.has(c.expected)) << c.expected << "\n" << r.out;
        // No trace of a selector may appear. A refusal that came only when saving would print the
        // same reason, but after the plug-in had already done its work.
        EXPECT_FALSE(r.has("filter: selector")) << r.out;
    }
}

// A write that fails half-way (a full disk: a small file system in a mount
// namespace of the test's own) leaves the existing output as it was and no
// temporary file beside it; a write that fits replaces it.
TEST(HostStandIn, AFailedWriteKeepsTheExistingOutput)
{
    // Making a user and a mount namespace lets the test mount a small file system without being
    // root, and the mount disappears with the namespace. Where the system does not allow this, the
    // test is skipped.
    if (runCommand("unshare -rm true").exitCode != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const std::string dir = hosttest::scratchDir();
    // 400 * 300 pixels of three 16-bit samples are 720000 bytes, well above the 262144 that the
    // small disk holds. The 20 x 10 image below needs only 600 bytes of samples and fits easily.
    HostImage noisy = hosttest::patternImage(ColorModel::RGB, 16, false, 400, 300);
    host::addGaussianNoise(noisy, 0.2, 5); // no compression makes it small
    const std::string big = write(dir, "big.tif", noisy);
    const std::string small = write(dir, "small.tif", hosttest::patternImage(ColorModel::RGB, 8, false, 20, 10));
    const std::string old = write(dir, "old.tif", hosttest::patternImage(ColorModel::Gray, 8, false, 40, 40));
    // The mount point is made outside the namespace. The mounted disk is visible only to the
    // script, so the script itself has to do the comparing and listing.
    const std::string disk = dir + "/disk";
    ASSERT_EQ(runCommand("mkdir '" + disk + "'").exitCode, 0);
    // The disk holds 256 KiB; the big result needs more than that.
    const std::string script = dir + "/full-disk.sh";
    std::ofstream(script) << "set -e\n"
                          << "mount -t tmpfs -o size=256k tmpfs '" << disk << "'\n"
                          << "cp '" << old << "' '" << disk << "/out.tif'\n"
                          << "set +e\n"
                          << standInCommand("copy", {"--plugin", kFilter, "--in", big, "--out", disk + "/out.tif"})
                          << "\necho \"status $?\"\n"
                          << "cmp '" << old << "' '" << disk << "/out.tif' && echo 'kept'\n"
                          << "echo \"files $(ls -A '" << disk << "' | tr '\\n' ' ')\"\n"
                          << standInCommand("copy", {"--plugin", kFilter, "--in", small, "--out", disk + "/out.tif"})
                          << "\necho \"status $?\"\n"
                          << "cmp -s '" << old << "' '" << disk << "/out.tif' || echo 'replaced'\n"
                          << "echo \"files $(ls -A '" << disk << "' | tr '\\n' ' ')\"\n";
    RunResult r = runCommand("unshare -rm sh '" + script + "'");
    // One run must end with 2 and the other with 0, so each status is counted once in the output
    // of the whole script.
    EXPECT_EQ(r.count("status 2"), 1) << r.out;
    EXPECT_TRUE(r.has("out.tif: ")) << r.out; // the reason names the output
    EXPECT_TRUE(r.has("kept")) << r.out;
    // The listing is printed after each run. Both times out.tif must be the only name in it, after
    // the failed write as well as after the one that fits.
    EXPECT_EQ(r.count("files out.tif \n"), 2) << r.out;
    EXPECT_EQ(r.count("status 0"), 1) << r.out;
    EXPECT_TRUE(r.has("replaced")) << r.out;
}

}  // namespace
