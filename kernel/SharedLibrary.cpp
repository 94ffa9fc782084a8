#include "kernel/SharedLibrary.h"

#include <dlfcn.h>

namespace Vorla {

SharedLibrary::SharedLibrary(const boost::filesystem::path& path) noexcept
{
    handle = ::dlopen(path.native().c_str(), RTLD_LAZY | RTLD_LOCAL);
}

SharedLibrary::~SharedLibrary()
{
    if (handle)
        ::dlclose(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle(other.handle)
{
    other.handle = nullptr;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        if (handle)
            ::dlclose(handle);
        handle = other.handle;
        other.handle = nullptr;
    }
    return *this;
}

void* SharedLibrary::symbol(const char* name) const noexcept
{
    // dlsym(NULL, ...) would search the global scope and find the process's
    // own symbols, so an empty handle must never reach it.
    if (!handle || !name)
        return nullptr;
    return ::dlsym(handle, name);
}

} // namespace Vorla
