#include "plugin/HandleRegistry.h"

#include <unordered_set>

namespace Vorla::Thunk {

namespace {

std::unordered_set<uint64_t>& handles()
{
    static std::unordered_set<uint64_t> set;
    return set;
}

} // namespace

void rememberHandle(uint64_t handle)
{
    if (handle)
        handles().insert(handle);
}

void forgetHandle(uint64_t handle) { handles().erase(handle); }
bool knownHandle(uint64_t handle) { return handle && handles().count(handle) != 0; }
void clearHandles() { handles().clear(); }

} // namespace Vorla::Thunk
