// Prints the main bundle's folder and name, as the program finds them.
#include "platform/Bundle.h"

#include <cstdio>

int main()
{
    auto bundle = Vorla::Platform::mainBundle();
    if (!bundle)
        return 1;
    std::printf("%s|%s\n", bundle->path().c_str(), Vorla::Platform::infoString(&*bundle, "CFBundleName").c_str());
    return 0;
}
