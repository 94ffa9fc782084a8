/*
 * Starts the running binary again with a filter for one test, waits for it and returns its exit
 * code and output. The output goes to files instead of pipes, so the parent can simply wait
 * without draining anything. Needs /proc, and the files stay in the scratch directory.
 */
#pragma once
// Runs one test case of the current test binary in a fresh process, for state
// that a process fixes at first use (base directories, the logger, the pool).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kerneltest {

struct ChildResult {
    int exitCode = -1;   // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error.
inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string scratchDir()
{
    const char* root = std::getenv("CALMORA_TEST_ROOT");
    return root ? std::string(root) : std::string("/tmp");
}

// env: name -> value; std::nullopt unsets the variable in the child.
inline ChildResult runChildCase(const std::string& testName,
                                const std::map<std::string, std::optional<std::string>>& env = {},
                                const std::vector<std::string>& extraArgs = {})
{
    // Process id and counter keep file names apart: process 4321 first writes child-4321-1.out.
    // The counter has no lock, so call from one thread at a time.
    static int serial = 0;
    const std::string base = scratchDir() + "/child-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    const std::string outPath = base + ".out", errPath = base + ".err";

    std::vector<std::string> envText;
    // Names found in env are left out here whether they are replaced or unset, so none appears
    // twice.
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (env.count(name))
            continue;
        envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (value)
            envText.push_back(name + "=" + *value);

    std::vector<std::string> argText = {"child", "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests"};
    for (const auto& a : extraArgs)
        argText.push_back(a);

    // These pointers lead into argText and envText, which must not change from here until the
    // spawn.
    std::vector<char*> argv, envp;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    ChildResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal keeps -1, as does a failed spawn.
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readWhole(outPath);
    result.err = readWhole(errPath);
    return result;
}

} // namespace kerneltest
