#include "RPC/RpcMasterBroker.h"

#include "RPC/RpcBrokenSystem.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSharedPath.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/SimpleMsg.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Whether the process is stopped (state T, or t when traced) by its
// /proc entry; false when it cannot be read.
bool processStopped(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state == 'T' || state == 't';
}

} // namespace

RpcMasterBroker& RpcMasterBroker::instance()
{
    static RpcMasterBroker broker;
    return broker;
}

RpcMsgPad* RpcMasterBroker::pad()
{
    if (!end_.mapped()) {
        log_trace("mfile_ == 0\n");
        throw std::runtime_error("RpcMasterBroker: no channel (mfile_ == 0)");
    }
    return end_.pad();
}

bool RpcMasterBroker::initBroker() { return initBroker(isBrokenSystem()); }

bool RpcMasterBroker::initBroker(bool brokenSystem)
{
    log_trace("RpcMasterBrocker::initBroker(), byte order = %d\n", RpcMsgPad::ByteOrderMark);
    if (end_.mapped())
        return true;
    // Channels of hosts that were killed stay until someone removes them.
    const std::string path = sharedFilePath();
    const size_t slash = path.find_last_of('/');
    if (const int removed = removeDeadChannels(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash)))
        log_trace("RpcMasterBroker: removed %d names left by ended hosts\n", removed);
    // A name someone else holds (their file, or a semaphore they made first)
    // costs a fresh random name, not the run.
    std::string current = path;
    for (int attempt = 1;; ++attempt) {
        try {
            openChannel(current, brokenSystem);
            break;
        } catch (const std::exception& e) {
            // What this attempt made goes; another user's names cannot be
            // removed by us (sticky /dev/shm), so unlinking them is harmless.
            end_.closeSemaphores();
            end_.discardSemaphoreNames();
            end_.closeFile();
            if (attempt == MaxNameAttempts)
                throw;
            log_trace("RpcMasterBroker: channel name %s is taken (%s); trying another\n", current.c_str(), e.what());
            current = renewSharedFilePath();
        }
    }
    log_trace("RpcMasterBrocker::initBroker() - done\n");
    return true;
}

void RpcMasterBroker::openChannel(const std::string& path, bool brokenSystem)
{
    end_.createFile(path);
    end_.pad()->init(static_cast<int32_t>(::getpid()), brokenSystem);
    if (end_.spinMode()) {
        log_trace("::: Using atomic + spin-lock :::\n");
        // No semaphores here, but names a dead host with this process id left
        // behind go now, as they would before semaphores are made.
        end_.removeSemaphoreNames();
    } else {
        log_trace("master_name = %s\n", end_.ownSemaphoreName().c_str());
        log_trace("slave_name  = %s\n", end_.peerSemaphoreName().c_str());
        end_.createSemaphores();
    }
}

void RpcMasterBroker::doneBroker()
{
    log_trace("doneBroker()\n");
    end_.closeSemaphores();
    try {
        end_.removeSemaphoreNames();
    } catch (...) {
        end_.closeFile(); // the file goes in any case
        throw;
    }
    end_.closeFile();
}

bool RpcMasterBroker::send_message(int32_t code, const void* buff, uint32_t buff_len)
{
    RPC_CHECK(isM2SCode(code), RPC_MASTER_FILE, "send_message", "M2S_First < id && id < M2S_Last");
    RpcMsgPad* p = pad();
    p->set_message_code(code);
    if (buff_len > 0) {
        log_trace("RpcMasterBroker::send_message( %d [%p size:%d] )\n", code, buff, int(buff_len));
        RPC_CHECK(buff, RPC_MASTER_FILE, "send_message", "buff");
        RPC_CHECK(buff_len <= RpcMsgPad::MaxDataSize, RPC_MASTER_FILE, "send_message",
                  "buff_len <= RpcMsgPad::MaxDataSize");
        RPC_CHECK(buff_len <= p->get_max_data_size(), RPC_MASTER_FILE, "send_message",
                  "buff_len <= pad()->get_max_data_size()");
        if (buff != p->data()) // a stream's blocks are written in place
            std::memcpy(p->data(), buff, buff_len);
        p->set_data_size(buff_len);
    } else {
        log_trace("RpcMasterBroker::send_message( %d )\n", code);
        p->set_data_size(0);
    }
    end_.wakePeer();

    // No overall limit: the host stays responsive only through the child,
    // and a child that has gone is noticed before the next slice. A busy
    // child may take minutes; one that is stopped (SIGSTOP, a debugger let
    // go) for longer than the child's own wait limit is ended.
    using Clock = std::chrono::steady_clock;
    const auto stopLimit = std::chrono::seconds(RpcSlaveBroker::timeLimitSeconds());
    Clock::time_point stoppedSince{};
    for (int slice = 0;; ++slice) {
        if (!childRunning()) {
            log_trace("RpcMasterBroker: child is not running anymore\n");
            return false;
        }
        if (end_.waitOwn(10))
            break;
        const int pid = watch_.pid ? watch_.pid() : 0;
        if (slice % 10 != 9 || pid <= 0)
            continue;
        if (!processStopped(pid)) {
            stoppedSince = Clock::time_point{};
        } else if (stoppedSince == Clock::time_point{}) {
            stoppedSince = Clock::now();
        } else if (Clock::now() - stoppedSince > stopLimit) {
            log_always("RpcMasterBroker: child %d stopped for more than %d s, ending it\n", pid,
                       int(stopLimit.count()));
            ::kill(pid, SIGKILL);
            stoppedSince = Clock::time_point{};
        }
    }

    int32_t answer = p->get_message_code();
    if (isM2SCode(answer)) {
        // Woken while the pad still holds our own message: let the child
        // finish, keeping the count of our semaphore as it was.
        log_trace("___ master sync: yield ___\n");
        sched_yield();
        if (end_.tryOwn())
            end_.postOwn();
        answer = p->get_message_code();
    }
    log_trace("slave msg %d [%d]\n", answer, int(p->get_data_size()));
    if (isS2MCode(answer))
        return true;
    if (!childRunning()) {
        log_trace("RpcMasterBroker: child is not running anymore (disconnected from master)\n");
        return false;
    }
    log_always("slave msg %d [%d]\n", answer, int(p->get_data_size()));
    throw std::runtime_error("RpcMasterBroker: Synchronization error");
}

bool RpcMasterBroker::send_msg(int32_t code, const void* record)
{
    uint32_t length = 0;
    std::memcpy(&length, record, sizeof length);
    return send_message(code, record, length);
}

int32_t RpcMasterBroker::message_code() { return pad()->get_message_code(); }
uint32_t RpcMasterBroker::data_size() { return pad()->get_data_size(); }

void RpcMasterBroker::load_message(void* record)
{
    RpcMsgPad* p = pad();
    SimpleMsgBase::load(record, p->data(), p->get_data_size());
}

bool RpcMasterBroker::receive_data_block(void* buff, uint32_t size)
{
    return rpcReceiveStream(*this, MasterStreamRules, buff, size);
}

bool RpcMasterBroker::receive_data_block_rows(void* buff, uint32_t rowsize, uint32_t rows, uint32_t rowbytes)
{
    return rpcReceiveStreamRows(*this, MasterStreamRules, buff, rowsize, rows, rowbytes);
}

bool RpcMasterBroker::send_data_block(const void* buff, uint32_t size)
{
    return rpcSendStream(*this, MasterStreamRules, buff, size);
}

bool RpcMasterBroker::send_data_stream(uint64_t size, uint32_t blockSize, const RpcStreamFill& fill)
{
    return rpcSendStreamFilled(*this, MasterStreamRules, size, blockSize, fill);
}

bool RpcMasterBroker::send_data_block_rows(const void* buff, uint32_t rowsize, uint32_t rows, uint32_t rowbytes)
{
    return rpcSendStreamRows(*this, MasterStreamRules, buff, rowsize, rows, rowbytes);
}

bool RpcMasterBroker::connectToChild()
{
    log_trace("RpcMasterBroker::connectToChild() ...\n");
    InitMsg init;
    init.entry = entry_;
    bool sent = send_msg(M2S_Init, &init);
    int32_t code = message_code();
    if (sent && code == S2M_Inited) {
        // The answer must be a whole InitedMsg from the child we started.
        InitedMsg inited;
        uint32_t size = data_size();
        if (size == sizeof inited)
            std::memcpy(&inited, pad()->data(), sizeof inited);
        int expectedPid = watch_.pid ? watch_.pid() : 0;
        if (size == sizeof inited && inited.size == sizeof inited && (!watch_.pid || inited.pid == expectedPid)) {
            log_trace("RpcMasterBroker::connectToChild() ... OK\n");
            return true;
        }
        log_trace("RpcMasterBroker::connectToChild() : InitedMsg of %d bytes (record %d), pid %d, expected pid %d\n",
                  int(size), int(size == sizeof inited ? inited.size : 0), int(size == sizeof inited ? inited.pid : 0),
                  expectedPid);
    }
    log_trace("RpcMasterBroker::connectToChild() ... failed\n");
    log_trace("*** Received message code: %d wanted: %d \n", code, int(S2M_Inited));
    return false;
}

void RpcMasterBroker::disconnectFromChild()
{
    log_trace("RpcMasterBroker::disconnectFromChild()...started\n");
    if (end_.mapped()) {
        end_.pad()->set_message_code(M2S_Stop);
        end_.wakePeer(); // flag_slave in spin mode, the child's semaphore otherwise
    }
    log_trace("RpcMasterBroker::disconnectFromChild()...finished\n");
}

void RpcMasterBroker::notify_master_error()
{
    log_trace("RpcMasterBroker::notify_master_error()\n");
    if (end_.mapped())
        end_.pad()->raise_master_error();
}
