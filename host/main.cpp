// The host stand-in: loads a filter plug-in module like a host image editor
// and runs it over an image file.

#include "host/HostOptions.h"
#include "host/HostRun.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    host::Options options;
    std::string error;
    if (!host::parseOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "calmora_host: %s\n%s", error.c_str(), host::usageText());
        return 2;
    }
    return host::runHost(options);
}
