/*
 * Ties the life of this process to the host that started it by two routes: a kernel signal on the
 * parent's death, and a parent check handed to RpcSlaveBroker. watchParentDeath has to run first,
 * since watchHost returns at once without its flag. watchHost then fixes the names and the host's
 * pid, which hostGone and endForGoneHost read later.
 */
#include "hostbridge/HostWatch.h"

#include "RPC/RpcLog.h"
#include "RPC/RpcSharedPath.h"
#include "RPC/RpcSlaveBroker.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace Vorla::Glue {

namespace {

std::atomic<bool> parentWatched{false};
std::atomic<int32_t> watchedHost{0};

// The names to remove, fixed before any handler may read them.
constexpr size_t NameLimit = 1100;
char sharedFile[NameLimit];
char masterSemaphore[NameLimit];
char slaveSemaphore[NameLimit];
// Set only after the three buffers are filled, so a handler that interrupts watchHost finds either
// complete names or nothing to remove.
std::atomic<bool> namesReady{false};

// A named semaphore "/name" is the file /dev/shm/sem.name.
bool semaphoreFile(const std::string& name, char (&out)[NameLimit])
{
    const std::string path = "/dev/shm/sem." + name.substr(name.find_first_not_of('/'));
    if (path.size() >= NameLimit)
        return false;
    std::snprintf(out, NameLimit, "%s", path.c_str());
    return true;
}

} // namespace

void watchParentDeath()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    parentWatched.store(true);
}

void watchHost(const char* sharedName, int32_t hostPid)
{
    if (!parentWatched.load())
        return; // the channel's peer is not this process's parent (tests)
    const std::string path = sharedName ? sharedName : "";
    if (!path.empty() && path.size() < NameLimit && semaphoreFile(masterSemaphoreName(path), masterSemaphore) &&
        semaphoreFile(slaveSemaphoreName(path), slaveSemaphore)) {
        std::snprintf(sharedFile, NameLimit, "%s", path.c_str());
        namesReady.store(true);
    }
    watchedHost.store(hostPid);
    RpcSlaveBroker::setHostWatch(&hostGone, &endForGoneHost);
    if (hostGone())
        endForGoneHost();
}

bool hostGone()
{
    const int32_t host = watchedHost.load();
    // An orphan is handed to another parent, so getppid changes once the host dies; pid 0, no host
    // recorded, counts as not gone.
    return host > 0 && ::getppid() != host;
}

void removeChannelLeftovers()
{
    if (!namesReady.load())
        return;
    ::unlink(masterSemaphore);
    ::unlink(slaveSemaphore);
    ::unlink(sharedFile);
}

void endForGoneHost()
{
    log_error("Slave: host process %d is not running anymore", int(watchedHost.load()));
    removeChannelLeftovers();
    std::_Exit(1);
}

} // namespace Vorla::Glue
