#pragma once
// Small text helpers shared by both ends of the channel.

#include <cstdint>
#include <optional>
#include <string>

namespace Vorla::Platform { class Bundle; }

// A string value of a bundle's Info.plist, or a bracketed placeholder.
std::string bundleInfoString(const Vorla::Platform::Bundle* bundle, const char* key);

// Copies a length-prefixed string (length byte, then the characters) into a
// 256-byte destination; a terminating zero follows unless the length is 255.
void copyPascalString(unsigned char* destination, const unsigned char* source);

// A possibly absent text value as UTF-8; absent gives empty text.
std::string CFStringRef2stdstring(const std::optional<std::string>& value);

// Percent-decoding for trace lines: "+" is a blank, "%%" a percent sign,
// "%hh" a byte; anything else after "%" gives "?".
std::string url_decode(const std::string& url);

// Four-character codes: "8BIM" <-> 0x3842494D; unprintable codes as "0x%08X".
uint32_t code_from_string(const std::string& text);
std::string code_to_string(uint32_t code);

// True when no line's first non-blank character is '#': INFO text from the
// peer must not carry reader directives such as "#include" (its comments
// begin with ';').
bool infoTextHasNoDirectives(const std::string& text);
