/*
 * Converts small texts and codes: length-prefixed strings, optional strings, percent-encoded text
 * and four-character codes. The functions keep no state and work independently, apart from the
 * decoder's digit helper. Malformed percent sequences and unexpected code texts give a substitute,
 * '?' or 0, rather than an exception.
 */
#include "RPC/RpcText.h"

#include "RPC/RpcLog.h"
#include "platform/Bundle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

std::string bundleInfoString(const Vorla::Platform::Bundle* bundle, const char* key)
{
    return Vorla::Platform::infoString(bundle, key ? key : "");
}

void copyPascalString(unsigned char* destination, const unsigned char* source)
{
    // With a length of 3, bytes 0 to 3 are copied and the zero goes to byte 4; with 255, prefix
    // and text fill all 256 bytes.
    unsigned len = source[0];
    std::memcpy(destination, source, len + 1u);
    if (len != 255)
        destination[len + 1] = 0;
}

std::string CFStringRef2stdstring(const std::optional<std::string>& value)
{
    if (!value) {
        log_trace("CFStringRef2stdstring() : arg is NULL\n");
        return std::string();
    }
    // UTF-8 already: the text ends at its first zero byte.
    std::string text(value->c_str());
    log_trace("CFStringRef2stdstring() : len = %d, maxsize = %d\n", int(value->size()), int(value->size() * 4 + 1));
    log_trace("CFStringRef2stdstring() : strlen = %d, size = %d\n", int(text.size()), int(value->size() * 4 + 1));
    return text;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string url_decode(const std::string& url)
{
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < url.size() && url[i + 1] == '%') {
            // Tested before the hexadecimal form, so "%%41" gives "%41".
            out += '%';
            ++i;
        } else if (i + 2 < url.size()) {
            int hi = hexValue(url[i + 1]), lo = hexValue(url[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
            } else {
                log_always("url_decode() : at pos %d encountered %%%c%c\n", int(i), url[i + 1], url[i + 2]);
                // Just the percent sign is consumed: "%zz" becomes "?zz".
                out += '?';
            }
        } else {
            // Fewer than two characters follow, so "%4" at the end becomes "?4".
            out += '?';
        }
    }
    return out;
}

uint32_t code_from_string(const std::string& text)
{
    // "0x1A" is four characters too: the hexadecimal form is tried first.
    if (text.compare(0, 2, "0x") == 0)
        return static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
    if (text.size() == 4) {
        uint32_t code = 0;
        for (unsigned char c : text)
            code = (code << 8) | c;
        return code;
    }
    log_trace("code_from_string : unexpected parameter '%s'\n", text.c_str());
    // The caller cannot tell this from a valid "0x0".
    return 0;
}

std::string code_to_string(uint32_t code)
{
    char chars[4];
    for (int i = 0; i < 4; ++i) {
        chars[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        // The signed comparison catches control characters and also bytes from 0x80 up, which turn
        // negative. One such byte puts the whole code in hexadecimal.
        if (static_cast<signed char>(chars[i]) < 32) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
    }
    return std::string(chars, 4);
}

bool infoTextHasNoDirectives(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return counts as blank, so an empty CRLF line yields npos and is passed over.
        size_t first = line.find_first_not_of(" \t\r\f\v");
        if (first != std::string::npos && line[first] == '#')
            return false;
    }
    return true;
}
