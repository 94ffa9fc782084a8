#pragma once
// Bundles as plain folders: <name>.app or <name>.plugin holding
// Contents/Info.plist, Contents/MacOS/<executable> and Contents/Resources.

#include "platform/Plist.h"

#include <optional>
#include <string>

namespace Vorla::Platform {

class Bundle {
public:
    // The bundle rooted at `path` (no trailing slash needed). Its Info.plist
    // is read at once; a missing or malformed one leaves the bundle without
    // an info dictionary.
    static Bundle atPath(const std::string& path);

    const std::string& path() const { return path_; }
    // nullptr when the bundle has no readable Info.plist.
    const PlistValue* info() const { return info_ ? &*info_ : nullptr; }
    // A string value of the info dictionary, or nothing.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::string> identifier() const { return string("CFBundleIdentifier"); }
    // Contents/MacOS/<CFBundleExecutable>, or nothing without that key.
    std::optional<std::string> executablePath() const;

private:
    std::string path_;
    std::optional<PlistValue> info_;
};

// The bundle whose Contents/MacOS folder holds the loaded module (shared
// object or executable) that contains `address`, found with dladdr. Nothing
// when the module does not lie in such a folder.
std::optional<Bundle> bundleContaining(const void* address);

// The module's bundle, accepted only when its identifier is `identifier`.
std::optional<Bundle> ownBundle(const void* address, const std::string& identifier);

// The running program's bundle, from /proc/self/exe: the enclosing
// <name>.app when the executable lies in <name>.app/Contents/MacOS/,
// otherwise the executable's own folder.
std::optional<Bundle> mainBundle();

// The bundle for a module or executable file path. With `fallBackToFolder`
// (the main-bundle rule) only a "<name>.app/Contents/MacOS/" folder counts as
// a bundle and any other file gives its own folder; without it any
// "<bundle>/Contents/MacOS/" folder counts and other files give nothing.
std::optional<Bundle> bundleForExecutable(const std::string& file, bool fallBackToFolder);

// Reads a string value for reports, with fixed texts in place of what is
// missing: "[no bundle]", "[no info]", "[No value for <key>]", "[not a string]".
std::string infoString(const Bundle* bundle, const std::string& key);

} // namespace Vorla::Platform
