#include "HostFixtures.h"

#include "support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace hosttest {

host::HostImage patternImage(host::ColorModel model, int depth, bool alpha, int w, int h)
{
    host::HostImage image;
    image.width = w;
    image.height = h;
    image.model = model;
    image.depth = depth;
    image.alpha = alpha;
    std::string error;
    image.allocate(&error);
    const uint32_t max = image.maxValue();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < image.planes(); ++p) {
                uint32_t v = (uint32_t(x) * 97u + uint32_t(y) * 31u + uint32_t(p) * 57u) * (depth == 16 ? 131u : 1u);
                // Wraps the value into 0..max. At x=2, y=1, p=1 the sum is 282: 282 % 256 = 26 at
                // 8 bits, and 282 * 131 % 32769 = 4173 at 16 bits.
                v %= max + 1;
                if (x == 0) v = 0;
                if (x == 1) v = max;
                image.setSample(x, y, p, v);
            }
    return image;
}

std::string scratchDir()
{
    return TestSupport::freshDir("host-");
}

std::string standInCommand(const std::string& filterMode, const std::vector<std::string>& args)
{
    std::string command = "CALMORA_TEST_FILTER='" + filterMode + "' '" CALMORA_HOST_EXE "'";
    // Single quotes keep spaces intact, so an argument must not hold a single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    return command;
}

TestSupport::RunResult runStandIn(const std::string& filterMode, const std::vector<std::string>& args)
{
    return runCommand(standInCommand(filterMode, args));
}

TestSupport::RunResult runCommand(const std::string& shellCommand)
{
    return TestSupport::runShell(shellCommand + " 2>&1");
}

}  // namespace hosttest
