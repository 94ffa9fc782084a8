/*
 * Finds the bundle around an executable or loaded module by going up its path, and reads values
 * from the bundle's info dictionary. The lookups by address and by running process both first
 * obtain a file path, then leave the folder rules to bundleForExecutable, which builds the result
 * through Bundle::atPath.
 */
#include "platform/Bundle.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace Vorla::Platform {

namespace {

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absolute(const std::string& path)
{
    char buf[PATH_MAX];
    // Symbolic links are resolved too, so a link to an executable leads to the bundle of the real
    // file. If that fails, the path is used as given.
    if (realpath(path.c_str(), buf))
        return buf;
    return path;
}

} // namespace

Bundle Bundle::atPath(const std::string& path)
{
    Bundle b;
    b.path_ = path;
    while (b.path_.size() > 1 && b.path_.back() == '/')
        b.path_.pop_back();
    b.info_ = readPlistFile(b.path_ + "/Contents/Info.plist");
    // A property list whose root is not a dictionary counts as no info, so later key lookups run
    // on a dictionary only.
    if (b.info_ && b.info_->kind() != PlistValue::Kind::Dict)
        b.info_.reset();
    return b;
}

std::optional<std::string> Bundle::string(const std::string& key) const
{
    const PlistValue* v = info() ? info()->find(key) : nullptr;
    if (!v || !v->isString())
        return std::nullopt;
    return v->text();
}

std::optional<std::string> Bundle::executablePath() const
{
    auto exe = string("CFBundleExecutable");
    // A slash in the name is refused because the result must lie directly in Contents/MacOS.
    if (!exe || exe->empty() || exe->find('/') != std::string::npos)
        return std::nullopt;
    return path_ + "/Contents/MacOS/" + *exe;
}

std::optional<Bundle> bundleForExecutable(const std::string& file, bool fallBackToFolder)
{
    // For "/x/A.app/Contents/MacOS/a", macos is "/x/A.app/Contents/MacOS", contents is
    // "/x/A.app/Contents" and root is "/x/A.app". With the fallback on, a root "/x/A.plugin" fails
    // the suffix test and the MacOS folder itself becomes the bundle.
    std::string path = absolute(file);
    std::string macos = parentOf(path);
    std::string contents = parentOf(macos);
    if (lastComponent(macos) == "MacOS" && lastComponent(contents) == "Contents") {
        std::string root = parentOf(contents);
        if (!fallBackToFolder || (root.size() > 4 && root.compare(root.size() - 4, 4, ".app") == 0))
            return Bundle::atPath(root);
    } else if (!fallBackToFolder) {
        return std::nullopt;
    }
    return Bundle::atPath(macos);
}

std::optional<Bundle> bundleContaining(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return std::nullopt;
    std::string file = info.dli_fname;
    // The main program is reported by the name it was started with.
    if (file.find('/') == std::string::npos) {
        char buf[PATH_MAX];
        // readlink adds no terminating zero, so the string is built from the returned length.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
            return std::nullopt;
        file.assign(buf, static_cast<size_t>(n));
    }
    return bundleForExecutable(file, false);
}

std::optional<Bundle> ownBundle(const void* address, const std::string& identifier)
{
    auto bundle = bundleContaining(address);
    // A bundle without an identifier is refused too, since an empty optional never equals a
    // string.
    if (!bundle || bundle->identifier() != identifier)
        return std::nullopt;
    return bundle;
}

std::optional<Bundle> mainBundle()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::nullopt;
    return bundleForExecutable(std::string(buf, static_cast<size_t>(n)), true);
}

std::string infoString(const Bundle* bundle, const std::string& key)
{
    if (!bundle)
        return "[no bundle]";
    if (!bundle->info())
        return "[no info]";
    const PlistValue* v = bundle->info()->find(key);
    if (!v)
        return "[No value for " + key + "]";
    if (!v->isString())
        return "[not a string]";
    return v->text();
}

} // namespace Vorla::Platform
