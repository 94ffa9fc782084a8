/*
 * Keeps two process-wide sets, one of handles and one of suite objects, filled when a value goes
 * to the child and consulted when it comes back. Both are built on first use.
 */
#include "plugin/HandleRegistry.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace Vorla::Thunk {

namespace {

std::unordered_set<uint64_t>& handles()
{
    static std::unordered_set<uint64_t> set;
    return set;
}

// Keyed by kind as well as value, so 0x1000 stored as a Descriptor is not known as a Reference.
std::set<std::pair<HostObject, uint64_t>>& objects()
{
    static std::set<std::pair<HostObject, uint64_t>> set;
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

void rememberObject(HostObject kind, uint64_t value)
{
    if (value)
        objects().insert({kind, value});
}

void forgetObject(HostObject kind, uint64_t value) { objects().erase({kind, value}); }
bool knownObject(HostObject kind, uint64_t value) { return value && objects().count({kind, value}) != 0; }

void clearHandles()
{
    handles().clear();
    objects().clear();
}

} // namespace Vorla::Thunk
