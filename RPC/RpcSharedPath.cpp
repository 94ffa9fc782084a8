/*
 * Picks the path of the shared file, derives the semaphore names from it, and clears away what
 * ended hosts left. A path is built from a process id and a random token, then tried in a list of
 * folders until a probe file can be created there. The chosen path is kept under a mutex so that
 * later callers get the same one. The cleanup reads the process id back out of file names, so the
 * name format and its parser must change together.
 */
#include "RPC/RpcSharedPath.h"

#include "RPC/MappedFileImpl.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <semaphore.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t PathLimit = 1023;

// A candidate is usable when a fresh file of that name can be made there.
bool usable(const std::string& path)
{
    // The probe is deleted again, so true means only that creation worked at that moment. O_EXCL
    // and O_NOFOLLOW refuse a name that already exists, even as a link.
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

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd entry{};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The entry's strings live in `buffer`; returning a std::string copies the folder before the
    // buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string temporaryDirectory()
{
    // A variable set to empty text still ends the search; chooseSharedPath skips the empty folder.
    for (const char* name : {"TMPDIR", "TEMPDIR", "TMP", "TEMP"})
        if (const char* v = std::getenv(name))
            return v;
    return "/tmp";
}

uint64_t channelToken()
{
    uint64_t token = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&token);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop fills the rest and never returns a
    // partly random token.
    while (got < sizeof token) {
        const ssize_t n = ::getrandom(bytes + got, sizeof token - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("no secure random source for the channel name");
        got += static_cast<size_t>(n);
    }
    return token;
}

std::string channelFileName(int pid, uint64_t token)
{
    char name[48];
    // Process 4660 with token 255 gives "vorla-00001234-00000000000000FF": 31 characters, which
    // removeDeadChannels relies on.
    std::snprintf(name, sizeof name, "vorla-%08X-%016llX", static_cast<unsigned>(pid),
                  static_cast<unsigned long long>(token));
    return name;
}

std::string chooseSharedPath(int pid, uint64_t token)
{
    const std::string file = "/" + channelFileName(pid, token);
    const char* rpcDir = std::getenv("VORLA_RPC_DIR");
    std::string candidates[] = {rpcDir ? rpcDir : "", temporaryDirectory(), "/var/tmp", "/tmp", homeDirectory()};
    std::string chosen;
    for (const std::string& dir : candidates) {
        if (dir.empty())
            continue;
        std::string path = dir + file;
        // Remembers the last path of acceptable length, returned when no folder passes the probe.
        // The result may therefore be unusable, and opening it can still fail.
        if (path.size() <= PathLimit)
            chosen = path;
        if (usable(path))
            return path;
    }
    return chosen;
}

namespace {

std::mutex g_pathLock;
std::string g_path;
bool g_pathChosen = false;

} // namespace

std::string sharedFilePath()
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    // The flag is set only after the choice succeeds, so an exception from the random source
    // leaves the next call free to try again.
    if (!g_pathChosen) {
        g_path = chooseSharedPath(::getpid());
        g_pathChosen = true;
    }
    return g_path;
}

std::string renewSharedFilePath()
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_path = chooseSharedPath(::getpid());
    g_pathChosen = true;
    return g_path;
}

std::string semaphoreBaseName(const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole text is kept.
    std::string base = path.substr(path.find_last_of('/') + 1);
    size_t backslash = base.find_last_of('\\');
    return backslash == std::string::npos ? base : base.substr(backslash + 1);
}

std::string masterSemaphoreName(const std::string& path) { return "/" + semaphoreBaseName(path) + "_m"; }
std::string slaveSemaphoreName(const std::string& path) { return "/" + semaphoreBaseName(path) + "_s"; }

int channelProcessId(const std::string& name)
{
    const std::string prefix = "vorla-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    std::string rest = name.substr(prefix.size());
    // For "vorla-00001234-00000000000000FF_m" the suffix goes first, leaving 25 characters, then
    // the token, leaving "00001234", which is 4660. Lowercase digits do not match.
    if (rest.size() >= 2 && (rest.compare(rest.size() - 2, 2, "_m") == 0 || rest.compare(rest.size() - 2, 2, "_s") == 0))
        rest.resize(rest.size() - 2);
    if (rest.size() == 25 && rest[8] == '-' && rest.find_first_not_of("0123456789ABCDEF", 9) == std::string::npos)
        rest.resize(8);
    if (rest.size() != 8 || rest.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return 0;
    const unsigned long pid = std::strtoul(rest.c_str(), nullptr, 16);
    // Zero and values beyond a positive int are refused, because kill gives zero and negative ids
    // a group meaning.
    return pid > 0 && pid <= 0x7FFFFFFFul ? static_cast<int>(pid) : 0;
}

int removeDeadChannels(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const int pid = channelProcessId(name);
        // Lengths 14 and 31 are file names without and with the token. Semaphore names are longer
        // and are skipped here; they go together with their file below.
        if (pid <= 0 || pid == ::getpid() || (name.size() != 14 && name.size() != 31))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st{};
        // lstat looks at the entry itself, so a link is skipped and never followed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Only a process id that belongs to no process at all: EPERM means
        // someone else's running process.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
        // The channel's semaphores, when they are this user's too.
        for (const std::string& sem : {masterSemaphoreName(path), slaveSemaphoreName(path)}) {
            const std::string file = "/dev/shm/sem." + sem.substr(1);
            if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                ::sem_unlink(sem.c_str()) == 0)
                ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
