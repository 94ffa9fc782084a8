/*
 * Holds one xcb connection and the root window of the display's default screen, and reads,
 * replaces or deletes properties on that window by name. Each operation first turns the name into
 * an atom, which also covers the closed state: without a connection atom() gives XCB_ATOM_NONE and
 * no request is sent. Replies and errors that xcb returns are heap blocks, freed here on every
 * path.
 */
#include "platform/X11RootWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace Vorla::Platform {

// The members are set only after every step has succeeded, so a connection that failed halfway
// leaves the object closed.
X11RootWindow::X11RootWindow()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c)
        return;
    // xcb reports a failed connection through an object in an error state, and that object must be
    // released too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    // Steps to the screen the display name asks for: ":0.1" gives screenNumber 1 and one step.
    // Fewer screens than that leaves it.rem at 0.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    root = it.data->root;
    connection = c;
}

X11RootWindow::~X11RootWindow()
{
    if (connection)
        xcb_disconnect(connection);
}

// The protocol carries the name length in 16 bits, hence the upper bound. With `create` false the
// server only looks the name up, so reading or removing does not leave new atoms behind.
uint32_t X11RootWindow::atom(const std::string& name, bool create) const
{
    if (!connection || name.empty() || name.size() > 0xFFFF)
        return XCB_ATOM_NONE;
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, create ? 0 : 1, uint16_t(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const uint32_t a = reply->atom;
    std::free(reply);
    return a;
}

// Offsets and lengths in the request count 32-bit words, the reply's length counts bytes. A
// property of 2.5 MiB takes three rounds, at word offsets 0, 262144 and 524288. An empty property
// succeeds with no bytes.
bool X11RootWindow::read(const std::string& name, std::vector<uint8_t>& bytes, std::size_t limit) const
{
    bytes.clear();
    const uint32_t a = atom(name, false);
    if (a == XCB_ATOM_NONE)
        return false;
    // Read in pieces of at most 1 MiB, stopping at the limit.
    constexpr uint32_t pieceWords = 1u << 18;
    uint32_t offsetWords = 0;
    for (;;) {
        xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, root, a, XCB_GET_PROPERTY_TYPE_ANY, offsetWords, pieceWords);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply)
            return false;
        if (reply->type == XCB_ATOM_NONE) {
            std::free(reply);
            return false;
        }
        const int length = xcb_get_property_value_length(reply);
        const uint32_t after = reply->bytes_after;
        // Includes what the server still holds, so the first reply already settles it: 3 MiB
        // against a limit of 2 MiB is refused after one piece.
        if (length < 0 || bytes.size() + std::size_t(length) + after > limit) {
            std::free(reply);
            bytes.clear();
            return false;
        }
        // Points into the reply, so the bytes must be copied before the free.
        const auto* value = static_cast<const uint8_t*>(xcb_get_property_value(reply));
        bytes.insert(bytes.end(), value, value + length);
        std::free(reply);
        if (after == 0)
            return true;
        // Every piece but the last is whole words long.
        offsetWords += uint32_t(length) / 4;
        // More data is due here. An empty piece would repeat the same request forever, and a
        // broken word would make the next offset wrong.
        if (length == 0 || length % 4 != 0) {
            bytes.clear();
            return false;
        }
    }
}

bool X11RootWindow::write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const uint32_t a = atom(name, true);
    if (a == XCB_ATOM_NONE)
        return false;
    // The checked form lets xcb_request_check wait for the server's verdict; an unchecked request
    // would report its error only later, through the event queue. With 8-bit items the element
    // count equals the byte count.
    xcb_void_cookie_t cookie = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root, a,
                                                           XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()),
                                                           bytes.data());
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

bool X11RootWindow::remove(const std::string& name)
{
    const uint32_t a = atom(name, false);
    // A name the server has no atom for cannot have a property, so there is nothing to delete.
    if (a == XCB_ATOM_NONE)
        return true;
    xcb_void_cookie_t cookie = xcb_delete_property_checked(connection, root, a);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

} // namespace Vorla::Platform
