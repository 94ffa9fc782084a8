#include "HostFixtures.h"

#include <sys/wait.h>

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
                v %= max + 1;
                if (x == 0) v = 0;
                if (x == 1) v = max;
                image.setSample(x, y, p, v);
            }
    return image;
}

std::string scratchDir()
{
    static int counter = 0;
    const char* root = std::getenv("CALMORA_TEST_ROOT");
    std::string dir = std::string(root ? root : "/tmp") + "/host-" + std::to_string(getpid()) + "-" +
                      std::to_string(counter++);
    std::string command = "mkdir -p '" + dir + "'";
    if (std::system(command.c_str()) != 0) return "/tmp";
    return dir;
}

int RunResult::count(const std::string& text) const
{
    int n = 0;
    for (size_t pos = output.find(text); pos != std::string::npos; pos = output.find(text, pos + 1)) ++n;
    return n;
}

std::string standInCommand(const std::string& filterMode, const std::vector<std::string>& args)
{
    std::string command = "CALMORA_TEST_FILTER='" + filterMode + "' '" CALMORA_HOST_EXE "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return command;
}

RunResult runStandIn(const std::string& filterMode, const std::vector<std::string>& args)
{
    return runCommand(standInCommand(filterMode, args));
}

RunResult runCommand(const std::string& shellCommand)
{
    const std::string command = shellCommand + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace hosttest
