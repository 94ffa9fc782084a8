/*
 * Searches the temporary folder's path for the marker text from the bundle and caches the verdict;
 * without a bundle or marker the answer is false.
 */
#include "RPC/RpcBrokenSystem.h"

#include "RPC/RpcSharedPath.h"
#include "platform/Bundle.h"

#include <mutex>

bool detectBrokenSystem()
{
    auto bundle = Vorla::Platform::ownBundle(reinterpret_cast<const void*>(&detectBrokenSystem),
                                             CALMORA_PLUGIN_IDENTIFIER);
    if (!bundle)
        return false;
    auto marker = bundle->string("BrokenSystemMarker");
    // An empty marker would be found in every path, so it counts as none.
    if (!marker || marker->empty())
        return false;
    return temporaryDirectory().find(*marker) != std::string::npos;
}

bool isBrokenSystem()
{
    static std::once_flag once;
    static bool broken = false;
    std::call_once(once, [] { broken = detectBrokenSystem(); });
    return broken;
}
