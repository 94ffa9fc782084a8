#pragma once
// The host's handles, in memory: the handle procs of a fake host record,
// counting what the filter entry asks of them.

#include "hostbridge/HostCalls.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

struct Handles {
    std::vector<std::unique_ptr<std::vector<char>>> blocks;
    int created = 0, locks = 0, unlocks = 0;
    HandleProcs procs{};

    Handles()
    {
        procs.newProc = [](int32 size) {
            ++current()->created;
            // Fresh host memory is not zeroed.
            return current()->adopt(std::vector<char>(size_t(size), char(0xAB)));
        };
        procs.disposeProc = [](Handle) {};
        procs.getSizeProc = [](Handle h) { return int32(bytes(h).size()); };
        procs.lockProc = [](Handle h, Boolean) -> Ptr {
            ++current()->locks;
            return bytes(h).data();
        };
        procs.unlockProc = [](Handle) { ++current()->unlocks; };
        current() = this;
    }
    ~Handles() { current() = nullptr; }

    static Handles*& current()
    {
        static Handles* handles = nullptr;
        return handles;
    }
    static std::vector<char>& bytes(Handle h) { return *reinterpret_cast<std::vector<char>*>(h); }

    Handle adopt(std::vector<char> content)
    {
        blocks.push_back(std::make_unique<std::vector<char>>(std::move(content)));
        return reinterpret_cast<Handle>(blocks.back().get());
    }
};

} // namespace
