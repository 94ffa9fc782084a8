#pragma once
// Helpers of the module tests: the host stand-in as a separate process over
// the real module in the entry tree, and the fake child's dumps.

#include "RPC/ChannelTestSupport.h"
#include "RPC/SelectorMsgs.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

using TestSupport::slurp;
using TestSupport::testRoot;

namespace entrytest {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct HostRun {
    int status = -1;
    std::string out, err;
};

inline HostRun runHost(const std::string& args)
{
    static int n = 0;
    std::string base = testRoot() + "/host" + std::to_string(n++);
    // The two macros are string literals that join with their neighbours at compile time. The args
    // text is not quoted, so callers quote paths in it themselves.
    std::string cmd = std::string(HOST_EXE) + " --plugin '" ENTRY_PLUGIN "' --in '" SAMPLE_IMAGE "' " + args + " > '" +
                      base + ".out' 2> '" + base + ".err' < /dev/null";
    HostRun r;
    int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

inline std::string channelLog() { return slurp(std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs/VorlaRPC_1.log"); }

// The messages the fake child received, in order: (code, bytes).
inline std::vector<std::pair<int, std::string>> dumps(const std::string& folder)
{
    // readdir returns names in no fixed order, so the sequence number is kept beside the message
    // for sorting and dropped afterwards.
    std::vector<std::pair<int, std::pair<int, std::string>>> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq, code;
            if (std::sscanf(e->d_name, "%d-%d.bin", &seq, &code) == 2)
                found.push_back({seq, {code, slurp(folder + "/" + e->d_name)}});
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, std::string>> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

inline std::string dumpFolder()
{
    std::string d = testRoot() + "/dump";
    mkdir(d.c_str(), 0700);
    // Stays set for later runs of the same test process.
    setenv("FAKE_CHILD_DUMP", d.c_str(), 1);
    return d;
}

inline FilterRecordMsg asRecord(const std::string& bytes)
{
    // Bytes that a short message does not cover stay zero, and those beyond the record are
    // ignored.
    FilterRecordMsg m{};
    std::memcpy(&m, bytes.data(), std::min(bytes.size(), sizeof m));
    return m;
}

inline std::vector<std::string> shmLeft()
{
    std::vector<std::string> found;
    if (DIR* d = opendir("/dev/shm")) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("sem.vorla-", 0) == 0)
                found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// A folder that cannot be opened counts as empty, and names starting with a dot are not counted.
inline bool folderEmpty(const std::string& dir)
{
    if (DIR* d = opendir(dir.c_str())) {
        bool empty = true;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                empty = false;
        closedir(d);
        return empty;
    }
    return true;
}

} // namespace entrytest
using namespace entrytest;
