// Linked into every test program. ctest runs each case through
// tests/run-isolated.sh, which gives it a private HOME, XDG folders and
// channel folder. A test program started by hand has none of that, and its
// cases would write into the developer's real settings (the model key among
// them, which later builds then seal the models with). Before anything else
// runs, such a program gets a private set of folders of its own, removed
// when it ends.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string gRoot;
pid_t gOwner = 0;

void removeRoot()
{
    // Forked children (death tests, helpers) leave the folder to their parent.
    if (gRoot.empty() || getpid() != gOwner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
}

bool isolate()
{
    const char* root = std::getenv("CALMORA_TEST_ROOT");
    if (root && *root)
        return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/calmora-direct.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("test: cannot make a private HOME for a run outside ctest");
        std::_Exit(2);
    }
    gRoot = pattern;
    gOwner = getpid();
    const struct { const char* variable; const char* folder; } folders[] = {
        {"HOME", "home"},           {"XDG_DATA_HOME", "data"},     {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"VORLA_RPC_DIR", "rpc"},
    };
    for (const auto& f : folders) {
        const std::string path = gRoot + "/" + f.folder;
        if (mkdir(path.c_str(), 0700) != 0) {
            std::perror("test: cannot make a private folder for a run outside ctest");
            std::_Exit(2);
        }
        setenv(f.variable, path.c_str(), 1);
    }
    setenv("CALMORA_TEST_ROOT", gRoot.c_str(), 1);
    std::atexit(removeRoot);
    std::fprintf(stderr, "test: run outside ctest: HOME and the XDG folders are private, in %s\n",
                 gRoot.c_str());
    return true;
}

const bool gIsolated = isolate();

} // namespace
