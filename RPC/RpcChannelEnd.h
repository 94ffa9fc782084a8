#pragma once
// One end of the channel: the mapping of the shared file and the two
// wake-up signals (named semaphores, or the header's counters in spin mode).
// Both brokers build on it; the master creates what the child only opens.

#include "RPC/MappedFileImpl.h"
#include "RPC/RpcMsgPad.h"
#include "RPC/RpcSemaphore.h"

#include <cstdint>
#include <memory>
#include <string>

class RpcChannelEnd {
public:
    enum class Role { Master, Slave };

    explicit RpcChannelEnd(Role role) : role_(role) {}
    ~RpcChannelEnd();

    Role role() const { return role_; }

    // Master: creates and maps the file (RpcMsgPad::MappedSize bytes);
    // the caller then initialises the pad.
    void createFile(const std::string& path);
    // Child: opens and maps the master's file.
    void openFile(const std::string& path);
    // Unmaps (the master's mapping also removes the file).
    void closeFile();

    // Master: removes leftovers of both names, then creates the master's
    // semaphore and the child's. Child: opens both as they exist.
    void createSemaphores();
    void openSemaphores();
    void closeSemaphores();
    // Removes both names (the master does this also in spin mode).
    void removeSemaphoreNames();
    // The same for cleaning up after a failure: errors are ignored.
    void discardSemaphoreNames() noexcept;

    bool mapped() const { return file_ != nullptr; }
    RpcMsgPad* pad() const { return file_ ? static_cast<RpcMsgPad*>(file_->address()) : nullptr; }
    const std::string& path() const { return path_; }
    bool spinMode() const { return pad() && pad()->get_broken_system(); }
    bool holdsSemaphores() const { return own_ != nullptr; }
    bool holdsPeerSemaphore() const { return peer_ != nullptr; }
    const std::string& ownSemaphoreName() const { return ownName_; }
    const std::string& peerSemaphoreName() const { return peerName_; }

    // Writes a message: code, payload (copied before data_size is stored),
    // data_size. No checks: the brokers check codes and sizes.
    void store(int32_t code, const void* payload, uint32_t length);

    // Wake-ups: post the peer's signal; wait, try or re-post this side's.
    void wakePeer();
    bool waitOwn(int milliseconds);
    bool tryOwn();
    void postOwn();

private:
    void semaphoreNames(const std::string& path);

    Role role_;
    std::string path_;
    std::unique_ptr<MappedFileImpl> file_;
    std::string ownName_, peerName_;
    std::unique_ptr<RpcNamedSemaphore> own_, peer_;
};
