#pragma once
// Properties of the X display's root window, read and written through xcb.
// The colour profile of a monitor is published there (as "_ICC_PROFILE" for
// the first monitor, "_ICC_PROFILE_<n>" for monitor n), where the display's
// colour manager or the user put it.
//
// No Qt here; the code that uses this file links libxcb itself, so the
// plug-in, which never uses it, takes nothing of X11 in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace Vorla::Platform {

class X11RootWindow {
public:
    // Connects to the display named by DISPLAY; isOpen() tells whether that
    // worked.
    X11RootWindow();
    ~X11RootWindow();
    X11RootWindow(const X11RootWindow&) = delete;
    X11RootWindow& operator=(const X11RootWindow&) = delete;

    bool isOpen() const { return connection != nullptr; }

    // The property's bytes as stored (any type and format). False when there
    // is no display, no such property, or it is larger than limit bytes.
    bool read(const std::string& name, std::vector<uint8_t>& bytes, std::size_t limit = 64u << 20) const;
    // Stores bytes as a CARDINAL property of 8-bit items.
    bool write(const std::string& name, const std::vector<uint8_t>& bytes);
    bool remove(const std::string& name);

private:
    uint32_t atom(const std::string& name, bool create) const;

    xcb_connection_t* connection = nullptr;
    uint32_t root = 0;
};

} // namespace Vorla::Platform
