#pragma once

#include <boost/filesystem/path.hpp>

namespace Vorla {

// Owns one handle of a dynamically opened library and closes it exactly once.
// Failures show only as null results; the caller decides what to report.
class SharedLibrary {
public:
    SharedLibrary() noexcept = default;
    // Opens the library lazily and locally; the handle stays null when the
    // library cannot be opened.
    explicit SharedLibrary(const boost::filesystem::path& path) noexcept;
    ~SharedLibrary();

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Address of the symbol in this library; null when absent or when no
    // library is open.
    void* symbol(const char* name) const noexcept;

    bool isOpen() const noexcept { return handle != nullptr; }
    explicit operator bool() const noexcept { return handle != nullptr; }

private:
    void* handle = nullptr;
};

} // namespace Vorla
