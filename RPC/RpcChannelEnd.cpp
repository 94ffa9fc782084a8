/*
 * Joins the file mapping and the two signals into one end of the channel, for either role.
 * createFile or openFile must come first, since they also set the semaphore names; the semaphores
 * follow. A message goes out by store and then wakePeer, and the other end picks up the signal in
 * waitOwn or tryOwn. The signal calls ask the mapped pad whether to use its counters or the
 * semaphores.
 */
#include "RPC/RpcChannelEnd.h"

#include "RPC/RpcSharedPath.h"

#include <cstring>

// The semaphore names stay in the system; removing them takes a separate call.
RpcChannelEnd::~RpcChannelEnd()
{
    closeSemaphores();
    closeFile();
}

void RpcChannelEnd::semaphoreNames(const std::string& path)
{
    path_ = path;
    std::string m = masterSemaphoreName(path), s = slaveSemaphoreName(path);
    // Both ends derive the same two names from the path and assign them crosswise, so one end's
    // own signal is the other's peer.
    ownName_ = role_ == Role::Master ? m : s;
    peerName_ = role_ == Role::Master ? s : m;
}

void RpcChannelEnd::createFile(const std::string& path)
{
    semaphoreNames(path);
    file_ = std::make_unique<MappedFileImpl>(path.c_str(), RpcMsgPad::MappedSize);
}

void RpcChannelEnd::openFile(const std::string& path)
{
    semaphoreNames(path);
    file_ = std::make_unique<MappedFileImpl>(path.c_str());
}

void RpcChannelEnd::closeFile() { file_.reset(); }

void RpcChannelEnd::createSemaphores()
{
    // Leftover names must go before the exclusive creates below, which need them free.
    closeSemaphores();
    removeSemaphoreNames();
    // The master's own semaphore first, then the child's.
    own_ = std::make_unique<RpcNamedSemaphore>(RpcNamedSemaphore::Mode::CreateExclusive, ownName_);
    peer_ = std::make_unique<RpcNamedSemaphore>(RpcNamedSemaphore::Mode::CreateExclusive, peerName_);
}

void RpcChannelEnd::openSemaphores()
{
    closeSemaphores();
    own_ = std::make_unique<RpcNamedSemaphore>(RpcNamedSemaphore::Mode::OpenExisting, ownName_);
    peer_ = std::make_unique<RpcNamedSemaphore>(RpcNamedSemaphore::Mode::OpenExisting, peerName_);
}

void RpcChannelEnd::closeSemaphores()
{
    own_.reset();
    peer_.reset();
}

void RpcChannelEnd::removeSemaphoreNames()
{
    if (ownName_.empty())
        return;
    // The master's name goes first in either role.
    RpcNamedSemaphore::remove(role_ == Role::Master ? ownName_ : peerName_);
    RpcNamedSemaphore::remove(role_ == Role::Master ? peerName_ : ownName_);
}

void RpcChannelEnd::discardSemaphoreNames() noexcept
{
    for (const std::string* name : {&ownName_, &peerName_}) {
        if (name->empty())
            continue;
        // Each name has its own try, so a failure on the first does not keep the second from being
        // removed.
        try {
            RpcNamedSemaphore::remove(*name);
        } catch (...) {
        }
    }
}

void RpcChannelEnd::store(int32_t code, const void* payload, uint32_t length)
{
    RpcMsgPad* p = pad();
    p->set_message_code(code);
    // With length 0 the payload is not touched and may be null.
    if (length > 0)
        std::memcpy(p->data(), payload, length);
    p->set_data_size(length);
}

void RpcChannelEnd::wakePeer()
{
    if (spinMode()) {
        if (role_ == Role::Master)
            post_flag_slave(pad());
        else
            post_flag_master(pad());
    } else if (peer_) {
        peer_->post();
    }
}

bool RpcChannelEnd::waitOwn(int milliseconds)
{
    if (spinMode())
        return role_ == Role::Master ? timed_flag_master(pad(), milliseconds) : timed_flag_slave(pad(), milliseconds);
    // Without a semaphore the answer is false at once, not after the given time.
    return own_ && own_->timed_wait(milliseconds);
}

bool RpcChannelEnd::tryOwn()
{
    if (spinMode())
        return role_ == Role::Master ? try_flag_master(pad()) : try_flag_slave(pad());
    return own_ && own_->try_wait();
}

// Puts back a count that tryOwn took, so a later waitOwn still finds it.
void RpcChannelEnd::postOwn()
{
    if (spinMode()) {
        if (role_ == Role::Master)
            post_flag_master(pad());
        else
            post_flag_slave(pad());
    } else if (own_) {
        own_->post();
    }
}
