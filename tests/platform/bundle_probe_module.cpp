// Looks up the bundle it was loaded from, as the plug-in does.
#include "platform/Bundle.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) int probeOwnBundle(const char* identifier, char* out, int size)
{
    auto bundle = Vorla::Platform::ownBundle(reinterpret_cast<const void*>(&probeOwnBundle), identifier);
    if (!bundle)
        return 0;
    std::string text = bundle->path() + "|" + Vorla::Platform::infoString(&*bundle, "CFBundleName");
    std::strncpy(out, text.c_str(), size_t(size) - 1);
    out[size - 1] = 0;
    return 1;
}
