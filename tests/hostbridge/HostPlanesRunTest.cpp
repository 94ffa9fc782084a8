// End to end: the host stand-in, the real plug-in and a child whose filter
// loads every plane and stores it back; every host sample must come back.

#include "host/HostImage.h"
#include "host/ImageFile.h"

#include "support/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Each test writes a patterned TIFF, has the host run the plug-in on it through the shell, and
// compares the TIFF that comes out. document() makes the image and runHost() collects the exit
// status, the host's output and the RPC log. Since the child's filter changes nothing, any
// difference arose on the way through load, transfer or store. The large-plane test also counts
// log entries to see how the data was divided.
std::string root() { return TestSupport::testRoot(); }

using TestSupport::slurp;

struct HostRun {
    int status = -1;
    std::string out, log;
};

// The output file takes the counter before it is raised and the log the value after it: the first
// run reads host0.out and VorlaRPC_1.log. The log numbers therefore match only if each run starts
// one log in a data directory that had none. XDG_DATA_HOME must be set.
HostRun runHost(const std::string& input, const std::string& output, const std::string& args = "")
{
    static int n = 0;
    std::string out = root() + "/host" + std::to_string(n++) + ".out";
    std::string cmd = std::string(HOST_EXE) + " --plugin '" PLANES_PLUGIN "' --in '" + input + "' --out '" + output +
                      "' --selectors run " + args + " > '" + out + "' 2>&1 < /dev/null";
    int status = std::system(cmd.c_str());
    HostRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.log = slurp(std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs/VorlaRPC_" + std::to_string(n) + ".log");
    return r;
}

host::HostImage document(host::ColorModel model, int depth, bool alpha, int width, int height)
{
    host::HostImage image;
    image.width = width;
    image.height = height;
    image.model = model;
    image.depth = depth;
    image.alpha = alpha;
    std::string error;
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(image.allocate(&error)) << error;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < image.planes(); ++p)
                image.setSample(x, y, p, uint32_t(x * 29 + y * 57 + p * 101) % (image.maxValue() + 1));
    return image;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(HostPlanesRun, EveryHostSampleComesBack)
{
    // The lab cases store an ordinary three-colour document and change only the mode that the host
    // reports.
    struct Case {
        const char* name;
        host::ColorModel model;
        int depth;
        bool alpha;
        const char* args;
    } cases[] = {
        {"gray8", host::ColorModel::Gray, 8, false, ""},    {"gray16", host::ColorModel::Gray, 16, false, ""},
        {"rgb8", host::ColorModel::RGB, 8, false, ""},      {"rgb16 alpha", host::ColorModel::RGB, 16, true, ""},
        {"rgb8 alpha", host::ColorModel::RGB, 8, true, ""}, {"cmyk8", host::ColorModel::CMYK, 8, false, ""},
        {"cmyk16", host::ColorModel::CMYK, 16, false, ""},  {"lab8", host::ColorModel::RGB, 8, false, "--mode 9"},
        {"lab16", host::ColorModel::RGB, 16, true, "--mode 12"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither side is a multiple of 64: 150 leaves 22 columns and 70 leaves 6 rows, so partial
        // tiles are covered.
        host::HostImage doc = document(c.model, c.depth, c.alpha, 150, 70);
        std::string in = root() + "/in" + std::to_string(n) + ".tiff";
        std::string out = root() + "/out" + std::to_string(n++) + ".tiff";
        std::string error;
        ASSERT_TRUE(host::writeTiff(in, doc, &error)) << error;
        HostRun r = runHost(in, out, c.args);
        EXPECT_NE(r.out.find("selector Start (3) -> 0"), std::string::npos) << r.out;
        host::HostImage back;
        ASSERT_TRUE(host::readTiff(out, back, &error)) << error << r.out;
        EXPECT_TRUE(back.data == doc.data) << "samples changed";
        EXPECT_EQ(slurp(out), slurp(in)) << "the stand-in's own file comes back byte-identical";
    }
}

TEST(HostPlanesRun, LargePlanesCrossInFewMessages)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // Set before the run so that the host inherits it; the counts below read that log.
        setenv("VORLA_RPC_LOG", "1", 1);
        host::HostImage doc = document(host::ColorModel::Gray, depth, false, 4096, 4096);
        std::string in = root() + "/big" + std::to_string(depth) + ".tiff";
        std::string out = root() + "/bigout" + std::to_string(depth) + ".tiff";
        std::string error;
        ASSERT_TRUE(host::writeTiff(in, doc, &error)) << error;
        HostRun r = runHost(in, out);
        // The plane is 16 MiB at 8 bits and 32 MiB at 16, so 4 and 8 reads mean 4 MiB each. One
        // read per 64 x 64 tile would take 4096.
        EXPECT_NE(r.out.find("selector Start (3) -> 0"), std::string::npos) << r.out;
        // The load's reads (rectangle 0); the store fetches its output area as well (rectangle 1).
        EXPECT_EQ(count(r.log, "Data) [rNum=0]"), depth == 8 ? 4u : 8u);
        EXPECT_EQ(count(r.log, "Data) [rNum=1]"), depth == 8 ? 4u : 8u);
        host::HostImage back;
        ASSERT_TRUE(host::readTiff(out, back, &error)) << error;
        EXPECT_TRUE(back.data == doc.data);
    }
}

// A document of 30001 pixels a side travels through the 32-bit rectangles.
TEST(HostPlanesRun, BigDocument)
{
    // One column over the 30000 limit; the height of 64 keeps the file small.
    host::HostImage doc = document(host::ColorModel::RGB, 8, false, 30001, 64);
    std::string in = root() + "/wide.tiff", out = root() + "/wideout.tiff";
    std::string error;
    ASSERT_TRUE(host::writeTiff(in, doc, &error)) << error;
    HostRun r = runHost(in, out);
    EXPECT_NE(r.out.find("selector Start (3) -> 0"), std::string::npos) << r.out;
    host::HostImage back;
    ASSERT_TRUE(host::readTiff(out, back, &error)) << error;
    EXPECT_TRUE(back.data == doc.data);
}
