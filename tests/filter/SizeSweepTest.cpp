// Whole runs (the host stand-in, the real plug-in and program) on documents
// no larger than the filter's windows and around its tile sizes, classic and
// AI, 8 and 16 bits. A few shapes make the narrow sweep the address-
// sanitizer build runs; SIZE_SWEEP_EXHAUSTIVE builds every width and height
// 1-9 instead. Each run must succeed and give back a document of the same
// size; a flat one must come back (nearly) flat.

#include "host/ImageFile.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using TestSupport::slurp;

std::string root() { return TestSupport::testRoot(); }

struct Shape {
    int width, height;
};

std::vector<Shape> shapes()
{
#ifdef SIZE_SWEEP_EXHAUSTIVE
    std::vector<Shape> all;
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h)
            all.push_back({w, h});
    for (int n : {63, 64, 65})
        all.insert(all.end(), {{n, 3}, {3, n}, {n, n}});
    for (int n : {1023, 1024, 1025})
        all.insert(all.end(), {{n, 2}, {2, n}});
    return all;
#else
    return {{1, 1}, {2, 2}, {1, 500}, {3, 64}, {5, 2}, {9, 9}};
#endif
}

// The classic settings, or the AI mode with the low-noise model.
std::string descriptor(bool ai)
{
    std::string text = slurp(CLASSIC_DESCRIPTOR);
    if (ai) {
        const std::string key = "6B4D4E6F 6C6F6E67 "; // the mode: 0 is the AI
        const size_t at = text.find(key);
        text.replace(at + key.size(), 1, "0");
    }
    return text;
}

host::HostImage flat(Shape s, int depth)
{
    host::HostImage image;
    image.width = s.width;
    image.height = s.height;
    image.depth = depth;
    image.model = host::ColorModel::RGB;
    std::string error;
    EXPECT_TRUE(image.allocate(&error)) << error;
    const uint32_t top = image.maxValue();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int p = 0; p < 3; ++p)
                image.setSample(x, y, p, top / 4 + top / 5 * uint32_t(p));
    return image;
}

} // namespace

#ifdef SIZE_SWEEP_EXHAUSTIVE
#define SWEEP SizeSweepAll
#else
#define SWEEP SizeSweep
#endif

TEST(SWEEP, SmallDocumentsRunWholeInEveryMode)
{
    setenv("VORLA_LOG_RULES", "default=warning", 1);
    int n = 0;
    for (bool ai : {false, true}) {
        std::ofstream(root() + "/replay.descriptor") << descriptor(ai);
        const std::string saved = slurp(root() + "/replay.descriptor");
        for (int depth : {8, 16}) {
            for (const Shape s : shapes()) {
                const std::string name = std::string(ai ? "AI" : "classic") + " " + std::to_string(s.width) + "x" +
                                         std::to_string(s.height) + " " + std::to_string(depth) + " bit";
                SCOPED_TRACE(name);
                const host::HostImage in = flat(s, depth);
                const std::string inPath = root() + "/in.tif", outPath = root() + "/out" + std::to_string(n++) + ".tif";
                std::string error;
                ASSERT_TRUE(host::writeImage(inPath, in, &error)) << error;
                std::ofstream(root() + "/replay.descriptor") << saved;
                const std::string cmd = std::string(HOST_EXE) + " --plugin '" PLUGIN_BUNDLE "' --in '" + inPath +
                                        "' --out '" + outPath + "' --no-dialog --descriptor '" + root() +
                                        "/replay.descriptor' > '" + root() + "/host.out' 2>&1 < /dev/null";
                const int status = std::system(cmd.c_str());
                const std::string out = slurp(root() + "/host.out");
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
                ASSERT_NE(out.find("selector Start (3) -> 0"), std::string::npos) << out;
                host::HostImage result;
                ASSERT_TRUE(host::readImage(outPath, result, &error)) << error;
                ASSERT_EQ(result.width, s.width);
                ASSERT_EQ(result.height, s.height);
                const int tolerance = int(in.maxValue() / 32);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        for (int p = 0; p < 3; ++p)
                            ASSERT_NEAR(int(result.sample(x, y, p)), int(in.sample(x, y, p)), tolerance)
                                << "at " << x << "," << y << " plane " << p;
                std::remove(outPath.c_str());
            }
        }
    }
}
