/*
 * Wraps a named POSIX semaphore so that each call either completes, reports a missing count as
 * false, or throws the errno value in a Boost exception. Calls interrupted by a signal are
 * repeated. Closing the handle and removing the name are separate steps.
 */
#include "RPC/RpcSemaphore.h"

#include <boost/interprocess/exceptions.hpp>
#include <cerrno>
#include <ctime>
#include <fcntl.h>

namespace {

std::string withSlash(const std::string& name) { return (!name.empty() && name[0] == '/') ? name : "/" + name; }

[[noreturn]] void fail(int error)
{
    throw boost::interprocess::interprocess_exception(boost::interprocess::error_info(error));
}

} // namespace

RpcNamedSemaphore::RpcNamedSemaphore(Mode mode, const std::string& name) : name_(withSlash(name))
{
    // With O_EXCL an existing name fails with EEXIST instead of being joined, so the creator knows
    // the count starts at 0.
    do {
        if (mode == Mode::CreateExclusive)
            sem_ = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 0);
        else
            sem_ = ::sem_open(name_.c_str(), 0);
    } while (sem_ == SEM_FAILED && errno == EINTR);
    if (sem_ == SEM_FAILED)
        fail(errno);
}

RpcNamedSemaphore::~RpcNamedSemaphore()
{
    if (sem_ != SEM_FAILED)
        ::sem_close(sem_);
}

void RpcNamedSemaphore::post()
{
    if (::sem_post(sem_) != 0)
        fail(errno);
}

void RpcNamedSemaphore::wait()
{
    while (::sem_wait(sem_) != 0)
        if (errno != EINTR)
            fail(errno);
}

bool RpcNamedSemaphore::try_wait()
{
    while (::sem_trywait(sem_) != 0) {
        if (errno == EAGAIN)
            return false;
        if (errno != EINTR)
            fail(errno);
    }
    return true;
}

bool RpcNamedSemaphore::timed_wait(int milliseconds)
{
    // The deadline is absolute, so repeats after a signal do not lengthen the wait. For 2500 ms at
    // 700000000 ns, the sum of 1200000000 ns carries into 3 more seconds and 200000000 ns.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == ETIMEDOUT)
            return false;
        if (errno != EINTR)
            fail(errno);
    }
    return true;
}

void RpcNamedSemaphore::remove(const std::string& name)
{
    // Processes that already have the semaphore open keep using it after the name goes.
    if (::sem_unlink(withSlash(name).c_str()) != 0 && errno != ENOENT)
        fail(errno);
}
