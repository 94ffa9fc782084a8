#pragma once
// Child processes for the tests: a program started with its arguments, extra
// environment and its standard streams in files, watched, waited for or
// killed; a program or a shell command run to its end with its output read
// back; one test case of this test program in a fresh process.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Environment changes for a child: name -> value, std::nullopt unsets it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct ChildOptions {
    EnvChanges env;
    std::string program;   // the file to run; "" runs argv[0]
    std::string cwd;       // "" keeps this process's
    // Files for the standard streams; "" keeps this process's. An `err`
    // equal to `out` joins the two.
    std::string in, out, err;
    // Output and error not sent to a file go to fresh files in the test's
    // folder, for out() and err() (run(): for the result).
    bool capture = false;
};

// Options that capture output and error, with `env`.
inline ChildOptions captured(EnvChanges env = {})
{
    ChildOptions options;
    options.env = std::move(env);
    options.capture = true;
    return options;
}

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when it could not be started (the reason in startError()).
    bool start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    bool started() const { return pid_ > 0; }
    int startError() const { return startError_; }
    pid_t pid() const { return pid_; }

    // Whether it still runs; reaps it once it has ended.
    bool running();
    // Waits for the end: its exit code, or 1000 + the signal that ended it
    // (-1: never started).
    int wait();
    // Waits at most `limit`; a child still running then is killed. True when
    // it ended by itself.
    bool waitFor(std::chrono::milliseconds limit);
    // Sends `signal`; with SIGKILL also reaps it.
    void kill(int signal = SIGKILL);
    // Forgets the child: it is neither waited for nor killed here any more.
    void release() { reaped_ = true; }

    // Of an ended child: the raw wait status, the exit code (-1 when it did
    // not exit normally), the exit code or 1000 + the signal that ended it.
    int status() const { return status_; }
    int exitCode() const;
    int exitOrSignal() const;

    // What went to the output and error files so far ("" without a file).
    std::string out() const;
    std::string err() const;

private:
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    int startError_ = 0;
    bool reaped_ = false;
    int status_ = -1;
};

struct RunResult {
    int status = -1;     // the raw wait status; -1 when it could not start
    int exitCode = -1;   // -1 when it did not exit normally
    std::string out;     // what went to the output file (or the pipe)
    std::string err;     // what went to the error file
    bool has(const std::string& text) const { return out.find(text) != std::string::npos; }
    int count(const std::string& text) const;
};

// Runs `argv` to its end; output and error sent to files are read back.
RunResult run(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Runs a command line through the shell and reads its standard output
// (add "2>&1" to the command for its error too).
RunResult runShell(const std::string& command);

// Runs one test case of this test program in a fresh process (disabled
// cases included, for cases meant to run only there), its output and error
// read back.
RunResult runTestCase(const std::string& testName, const EnvChanges& env = {},
                      const std::vector<std::string>& extraArgs = {});

// The name of the test case now running, as --gtest_filter takes it.
std::string currentTestName();

// ---- what a run of the host stand-in leaves -------------------------------

// Field `n` (1-based, as proc(5) counts) of /proc/<pid>/stat; empty when the
// process is gone.
std::string procStatField(pid_t pid, int n);
// The first process whose parent is `parent`, or 0.
pid_t childOf(pid_t parent);
// What is left of the ended host process `hostPid` and its plug-in's child:
// a process of this test (running or a zombie; the test must be the
// subreaper, PR_SET_CHILD_SUBREAPER, to see the child's), a file in the
// channel folder (VORLA_RPC_DIR) or one of the run's named semaphores.
// Empty when nothing is.
std::string leftoversOfHostRun(pid_t hostPid);

} // namespace TestSupport
