/*
 * Runs the single child program of a host process: finds its executable in the bundle around the
 * plug-in, spawns it with the shared-file path and two log paths, polls it and stops it. initChild
 * fills g_child, isChildRunning polls it and doneChild empties it; once a child has ended,
 * doneChild has to run before initChild can start another. The handle's reaped flag guards the
 * pid: after waitpid has collected the exit, that number is not signalled again.
 */
#include "plugin/ThunkChild.h"

#include "RPC/RpcBrokenSystem.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Vorla::Thunk {

namespace {

ChildHandle g_child; // one per host process; only the host's calling thread uses it
bool g_pidMode = false;
std::string g_endText; // how the run's child ended on its own

// "/A/B" gives "/A"; a slash at position 0, as in "/A", or no slash at all gives "/", so the
// result is not empty.
std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Plain functions for the broker's child watch. Because this one goes through isChildRunning, a
// poll by the broker also records how the child ended.
bool childIsRunning() { return isChildRunning(); }
int childProcessId() { return static_cast<int>(childPid()); }

} // namespace

std::optional<Vorla::Platform::Bundle> ownBundle()
{
    return Vorla::Platform::ownBundle(reinterpret_cast<const void*>(&ownBundle), CALMORA_PLUGIN_IDENTIFIER);
}

std::string GetChildBundleUrl()
{
    log_trace("GetChildBundleUrl() - enter\n");
    auto bundle = ownBundle();
    if (!bundle)
        throw std::runtime_error("Plug-in bundle '" CALMORA_PLUGIN_IDENTIFIER "' not found");
    std::string path = bundle->path();
    log_trace("GetChildBundleUrl() : theBundle = %s\n", path.c_str());
    // From /Applications/X.app/Contents/PlugIns/Y.plugin the three steps give PlugIns, Contents
    // and then X.app.
    for (int i = 0; i < 3; ++i) {
        path = parentOf(path);
        log_trace("GetChildBundleUrl() : up %d = %s\n", i + 1, path.c_str());
    }
    log_trace("GetChildBundleUrl() : result = %s\n", path.c_str());
    return path;
}

std::string childName()
{
    log_trace("childName() - enter\n");
    auto exe = Vorla::Platform::Bundle::atPath(GetChildBundleUrl()).executablePath();
    if (!exe) {
        log_trace("*** PathFormUrl failed ***");
        return std::string();
    }
    return *exe;
}

bool isProcessRunning(ChildHandle& handle)
{
    if (handle.pid <= 0 || handle.reaped)
        return false;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(handle.pid, &status, WNOHANG);
        if (r == 0)
            return true;
        if (r == handle.pid) {
            handle.reaped = true;
            handle.status = status;
            if (WIFSIGNALED(status))
                log_trace("child %d ended by signal %d\n", int(handle.pid), WTERMSIG(status));
            else
                log_trace("child %d exited with status %d\n", int(handle.pid), WEXITSTATUS(status));
            return false;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // ECHILD: the host reaped it, or ignores SIGCHLD. Either way it is gone
        // and its id may be reused: never signal it again.
        handle.reaped = true;
        return false;
    }
}

// The pid check matters as much as the reaped one: kill with pid 0 would signal the host's own
// process group.
void terminateProcess(const ChildHandle& handle)
{
    if (handle.pid > 0 && !handle.reaped)
        ::kill(handle.pid, SIGTERM);
}

ChildHandle startProcess(const std::string& path, int count, const char* const* args)
{
    log_trace("startProcess:%s with: %d parameters (NSTask : %s)\n", path.c_str(), count,
              g_pidMode ? "Don't use" : "OK");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (int i = 0; i < count; ++i)
        argv.push_back(const_cast<char*>(args[i]));
    argv.push_back(nullptr);

    // Only descriptors 0-2 reach the child; a host that blocks or ignores
    // SIGTERM or SIGINT must still be able to stop it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // posix_spawn ignores the mask and the default set unless these two flags are given.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawn returns the error number itself, so rc is reported and not errno. On failure the
    // returned handle keeps pid 0, which makes initChild return false.
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);

    ChildHandle handle;
    if (rc != 0) {
        log_always("posix_spawn failed, [%d] '%s'\n", rc, std::strerror(rc));
        log_always("startProcessMaster(): task is nil\n");
        return handle;
    }
    handle.pid = pid;
    log_trace("startProcessMaster. process:%d\n", int(pid));
    return handle;
}

bool initChild()
{
    g_pidMode = isBrokenSystem();
    log_trace("initChild() - enter\n");
    // A second call in the same run starts nothing. It returns false if the child has ended
    // meanwhile.
    if (g_child.pid > 0) {
        log_trace("initChild() - already runned\n");
        return isProcessRunning(g_child);
    }
    // A run that begins with Prepare or Start has chosen no log pair yet; the
    // child needs both paths.
    if (thunkLogPath().empty())
        initLogs();
    log_trace("initChild() - stage 2\n");
    std::string exe = childName();
    log_trace("initChild() - stage 3\n");
    std::string shared = sharedFilePath();
    log_trace("Init child:%s shared file:%s\n", exe.c_str(), shared.c_str());
    struct stat st{};
    if (exe.empty() || ::stat(exe.c_str(), &st) != 0)
        throw std::runtime_error("Main module '" + exe + "' not found!");

    g_endText.clear();
    // Named strings, because args holds pointers into them until startProcess returns.
    std::string thunkLog = thunkLogPath(), appLog = appLogPath();
    const char* args[] = {shared.c_str(), thunkLog.c_str(), appLog.c_str()};
    g_child = startProcess(exe, 3, args);
    // Set after g_child is filled, because both callbacks read it.
    RpcMasterBroker::instance().setChildWatch({&childIsRunning, &childProcessId});
    log_trace("initChild() - exit\n");
    return isProcessRunning(g_child);
}

void doneChild()
{
    // With g_child emptied first, isChildRunning sees no child during the stop, so an end brought
    // about here leaves no end text.
    ChildHandle child = g_child;
    g_child = ChildHandle(); // forgotten in any case
    if (!isProcessRunning(child))
        return;
    log_trace("### doneChild: kill child process\n");
    terminateProcess(child);
    // SIGTERM gets two seconds, polled every 10 ms. After that comes SIGKILL, and a blocking
    // waitpid collects the exit so that no zombie stays in the host.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (isProcessRunning(child)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child.pid, SIGKILL);
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool isChildRunning()
{
    const bool running = isProcessRunning(g_child);
    // The text is made once, at the first poll that finds the child gone; later polls keep it.
    if (!running && g_child.pid > 0 && g_child.reaped && g_endText.empty())
        g_endText = describeChildEnd(g_child.pid, g_child.status);
    return running;
}

std::string childEndText() { return g_endText; }

std::string describeChildEnd(pid_t pid, int status)
{
    std::string text = "The filter's program (process " + std::to_string(pid) + ") ended unexpectedly";
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Exit code 3 ends the text with "with status 3.", signal 15 with ": signal 15
        // (Terminated)."; for a number unknown to sigdescr_np it returns null and the brackets are
        // left out.
        const char* name = ::sigdescr_np(signal);
        text += ": signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
    } else if (WIFEXITED(status)) {
        text += " with status " + std::to_string(WEXITSTATUS(status));
    }
    return text + ".";
}

pid_t childPid() { return g_child.pid; }

} // namespace Vorla::Thunk
