/*
 * Reads and writes whole files in binary mode, and builds paths under the folder named by
 * CALMORA_TEST_ROOT.
 */
#include "support/TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace TestSupport {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An empty or unopened file inserts nothing, so both give "".
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string testRoot()
{
    const char* root = std::getenv("CALMORA_TEST_ROOT");
    // A variable set to "" counts as unset.
    return root && *root ? std::string(root) : std::string("/tmp");
}

std::string inTestRoot(const std::string& name)
{
    return testRoot() + "/" + name;
}

std::string freshDir(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    for (;;) {
        // With prefix "a-" and process 41 the names run a-41-0, a-41-1 and so on. mkdir itself
        // tests whether a name is free, so a leftover folder only moves on to the next number;
        // other errors end the loop.
        const std::string dir = testRoot() + "/" + prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
        if (mkdir(dir.c_str(), 0700) == 0)
            return dir;
        if (errno != EEXIST)
            return {};
    }
}

} // namespace TestSupport
