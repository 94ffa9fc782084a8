/*
 * Starts child processes with posix_spawn, follows them through waitpid, and reads their output
 * back from files once it is wanted. A ChildProcess moves from not started to running to reaped;
 * its pid, reaped flag and wait status are shared by the methods, which consult them before
 * touching the pid. The run helpers are built on top: they start, wait, and only then collect
 * status and text. The last functions read /proc, /dev/shm and a channel folder to find what a
 * process left behind.
 */
#include "support/ChildProcess.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace TestSupport {

namespace {

// Drops each inherited entry named in `changes`, then appends those with a value. With A="1" and
// B=nullopt, an inherited A is replaced and B is gone, so no changed name occurs twice.
std::vector<std::string> environmentWith(const EnvChanges& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!changes.count(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value)
            env.push_back(name + "=" + *value);
    return env;
}

// The result points into `texts`, which must stay alive and unmodified while it is used. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
{
    start(argv, options);
}

ChildProcess::~ChildProcess()
{
    // running() also reaps a child that has already ended, so no zombie stays behind; a released
    // child is left alone.
    if (running())
        kill(SIGKILL);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options)
{
    // One object follows one child at a time, but can be started again after the previous one has
    // ended.
    if (argv.empty() || (started() && running())) {
        startError_ = EINVAL;
        return false;
    }
    pid_ = -1;
    reaped_ = false;
    status_ = -1;
    ChildOptions opts = options;
    if (opts.capture) {
        // The pid keeps names apart between processes, the atomic counter between children of this
        // one, even when threads start them.
        static std::atomic<int> serial{0};
        const std::string base = inTestRoot("child-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        if (opts.out.empty())
            opts.out = base + ".out";
        if (opts.err.empty())
            opts.err = base + ".err";
    }
    outPath_ = opts.out;
    // With joined streams the error text is found in out(), and err() stays empty.
    errPath_ = opts.err == opts.out ? std::string() : opts.err;
    std::vector<std::string> args = argv, env = environmentWith(opts.env);
    std::vector<char*> argp = pointers(args), envp = pointers(env);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!opts.in.empty())
        posix_spawn_file_actions_addopen(&files, 0, opts.in.c_str(), O_RDONLY, 0);
    if (!opts.out.empty())
        posix_spawn_file_actions_addopen(&files, 1, opts.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!opts.err.empty()) {
        // Sharing one descriptor shares the file offset; opening the file twice would let the
        // streams overwrite each other.
        if (opts.err == opts.out)
            posix_spawn_file_actions_adddup2(&files, 1, 2);
        else
            posix_spawn_file_actions_addopen(&files, 2, opts.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Actions run in the order added, so relative stream paths are resolved before the folder
    // changes, a relative program path after it.
    if (!opts.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&files, opts.cwd.c_str());
    const std::string& program = opts.program.empty() ? args[0] : opts.program;
    pid_t pid = -1;
    // posix_spawn returns the error number itself. On failure pid_ stays -1, so started() is
    // false.
    startError_ = posix_spawn(&pid, program.c_str(), &files, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (startError_ != 0)
        return false;
    pid_ = pid;
    return true;
}

bool ChildProcess::running()
{
    if (!started() || reaped_)
        return false;
    int st = 0;
    // waitpid gives 0 while the child runs. An ended child can be reaped only once, so its status
    // is kept here.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = st;
    }
    return !reaped_;
}

int ChildProcess::wait()
{
    if (started() && !reaped_) {
        int st = 0;
        if (waitpid(pid_, &st, 0) == pid_)
            status_ = st;
        reaped_ = true;
    }
    return exitOrSignal();
}

bool ChildProcess::waitFor(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        // Checked only after running(), so a child that has already ended counts as finished even
        // with a zero limit.
        if (std::chrono::steady_clock::now() > end) {
            kill(SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return started();
}

void ChildProcess::kill(int signal)
{
    // Once reaped, the pid may belong to an unrelated process, which must not get the signal.
    if (!started() || reaped_)
        return;
    ::kill(pid_, signal);
    // SIGKILL cannot be caught or ignored; other signals can, so waiting after them could block.
    if (signal == SIGKILL)
        wait();
}

int ChildProcess::exitCode() const
{
    return reaped_ && status_ != -1 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int ChildProcess::exitOrSignal() const
{
    if (!reaped_ || status_ == -1)
        return -1;
    // Exit codes end at 255, so the ranges cannot meet: exit 3 gives 3, SIGKILL (9) gives 1009.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 1000 + WTERMSIG(status_);
}

int RunResult::count(const std::string& text) const
{
    int n = 0;
    // Moving on by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++n;
    return n;
}

std::string ChildProcess::out() const
{
    return outPath_.empty() ? std::string() : slurp(outPath_);
}

std::string ChildProcess::err() const
{
    return errPath_.empty() ? std::string() : slurp(errPath_);
}

RunResult run(const std::vector<std::string>& argv, const ChildOptions& options)
{
    RunResult result;
    ChildProcess child(argv, options);
    if (!child.started())
        return result;
    child.wait();
    result.status = child.status();
    result.exitCode = child.exitCode();
    result.out = child.out();
    result.err = child.err();
    return result;
}

RunResult runShell(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, so the command cannot stall on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    result.status = pclose(pipe);
    result.exitCode = result.status != -1 && WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
    return result;
}

RunResult runTestCase(const std::string& testName, const EnvChanges& env, const std::vector<std::string>& extraArgs)
{
    std::vector<std::string> argv = {"child", "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    ChildOptions options;
    options.env = env;
    // Names the running test binary itself; "child" is merely its argv[0].
    options.program = "/proc/self/exe";
    options.capture = true;
    return run(argv, options);
}

std::string currentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// ---- what a run of the host stand-in leaves -------------------------------

std::string procStatField(pid_t pid, int n)
{
    const std::string text = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may contain spaces or ')', so fields are counted
    // from the last one. In "42 (a b) S 7", field 3 is S and field 4 is 7.
    const size_t paren = text.rfind(')');
    if (paren == std::string::npos)
        return {};
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    for (int i = 3; i <= n && rest >> field; ++i) {
    }
    return field;
}

pid_t childOf(pid_t parent)
{
    namespace fs = std::filesystem;
    const std::string wanted = std::to_string(parent);
    std::error_code error;
    for (const auto& e : fs::directory_iterator("/proc", error)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        // Field 4 is the parent's pid. A process that vanished during the scan gives an empty
        // field and does not match.
        if (procStatField(pid, 4) == wanted)
            return pid;
    }
    return 0;
}

std::string leftoversOfHostRun(pid_t hostPid)
{
    namespace fs = std::filesystem;
    std::string left;
    // Only ECHILD means no children at all; 0 means one still runs, a pid that a zombie was just
    // reaped.
    if (!(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD))
        left += "a process of the run; ";
    if (const char* rpcDir = std::getenv("VORLA_RPC_DIR")) {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(rpcDir, error))
            left += "the file " + e.path().string() + "; ";
    } else {
        left += "no VORLA_RPC_DIR to look in; ";
    }
    char hex[16];
    // Pid 4660 gives 00001234, hence sem.vorla-00001234_m and its _s partner; Linux shows named
    // semaphores in /dev/shm with the "sem." prefix.
    std::snprintf(hex, sizeof hex, "%08X", unsigned(hostPid));
    for (const char* side : {"_m", "_s"}) {
        const std::string semaphore = std::string("/dev/shm/sem.vorla-") + hex + side;
        if (fs::exists(semaphore))
            left += "the semaphore " + semaphore + "; ";
    }
    return left;
}

} // namespace TestSupport
