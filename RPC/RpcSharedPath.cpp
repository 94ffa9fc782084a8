#include "RPC/RpcSharedPath.h"

#include "RPC/MappedFileImpl.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr size_t PathLimit = 1023;

// A candidate is usable when a fresh file of that name can be made there.
bool usable(const std::string& path)
{
    if (path.size() > PathLimit || !removeOwnLeftover(path.c_str()))
        return false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

} // namespace

std::string temporaryDirectory()
{
    for (const char* name : {"TMPDIR", "TEMPDIR", "TMP", "TEMP"})
        if (const char* v = std::getenv(name))
            return v;
    return "/tmp";
}

std::string chooseSharedPath(int pid)
{
    char file[32];
    std::snprintf(file, sizeof file, "/vorla-%08X", static_cast<unsigned>(pid));
    const char* rpcDir = std::getenv("VORLA_RPC_DIR");
    std::string candidates[] = {rpcDir ? rpcDir : "", temporaryDirectory(), "/var/tmp", "/tmp", "~"};
    std::string chosen;
    for (const std::string& dir : candidates) {
        if (dir.empty())
            continue;
        std::string path = dir + file;
        if (path.size() <= PathLimit)
            chosen = path;
        if (usable(path))
            return path;
    }
    return chosen;
}

std::string sharedFilePath()
{
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] { path = chooseSharedPath(::getpid()); });
    return path;
}

std::string semaphoreBaseName(const std::string& path)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    size_t backslash = base.find_last_of('\\');
    return backslash == std::string::npos ? base : base.substr(backslash + 1);
}

std::string masterSemaphoreName(const std::string& path) { return "/" + semaphoreBaseName(path) + "_m"; }
std::string slaveSemaphoreName(const std::string& path) { return "/" + semaphoreBaseName(path) + "_s"; }
