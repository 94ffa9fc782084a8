/*
 * Decides whether environment variables meant for tests may change what the program does. A hook's
 * own variable is looked at first, and only when it has a value are the token and its file
 * checked. No verdict is kept between calls; the one lasting state is the set of names already
 * warned about, which both kinds of warning share behind a lock.
 */
#include "kernel/TestHooks.h"

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace Vorla {

namespace {

// The token file is small; anything larger is not one.
constexpr size_t kMaxTokenFile = 4096;

// The checks use the open descriptor, not the path, so they describe the very file that is then
// read. Use content only after true: a failed read can leave it partly filled.
bool readTokenFile(const char* path, std::string& content)
{
    // O_NOFOLLOW: a link planted in the file's place is not followed.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 07777) == 0600 && st.st_size >= 0 && size_t(st.st_size) <= kMaxTokenFile;
    if (ok) {
        content.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = ::read(fd, &content[got], content.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // A file that shrank after fstat ends the loop early and is refused here.
        ok = got == content.size();
    }
    ::close(fd);
    return ok;
}

bool vouched(const char* path, const char* token)
{
    if (!path || !*path || !token || !*token)
        return false;
    std::string content;
    if (!readTokenFile(path, content))
        return false;
    // Drops one line end only: "abc\n" matches the token "abc", "abc\n\n" does not.
    if (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content == token;
}

// One warning per key and process.
void warnOnce(const std::string& key, const char* format, const char* argument)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // insert reports false for a key already present; the lock is released before the message
        // is logged.
        if (!reported.insert(key).second)
            return;
    }
    qWarning(format, argument);
}

} // namespace

bool testHooksEnabled()
{
    const char* path = std::getenv("CALMORA_TEST_HOOKS");
    const char* token = std::getenv("CALMORA_TEST_TOKEN");
    if (vouched(path, token))
        return true;
    if ((path && *path) || (token && *token))
        warnOnce("CALMORA_TEST_HOOKS",
                 "%s: no private token file matches CALMORA_TEST_TOKEN; test hooks stay off\n",
                 "CALMORA_TEST_HOOKS");
    return false;
}

const char* testHookValue(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value || !*value)
        return nullptr;
    if (testHooksEnabled())
        return value;
    warnOnce(name, "%s is set but test hooks are off in this process: ignored\n", name);
    return nullptr;
}

} // namespace Vorla
