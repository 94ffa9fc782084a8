/*
 * Writes the log lines and error reports of this process to the channel log, and chooses the
 * numbered files. initLogs or setLogPaths stores the pair of paths under one mutex, and each
 * append takes a copy of the current path. log_trace and log_always format through writeLine,
 * while log_error builds its own block, appends it and then shows it as an alert. Until a path is
 * stored, text meant for the log is dropped and a notice goes to standard error.
 */
#include "RPC/RpcLog.h"

#include "RPC/RpcText.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t LineBuffer = 4096;   // a line is at most 4,095 characters
constexpr size_t ErrorLimit = 4094;   // an error report, final line feed included
constexpr size_t PathBuffer = 2048;
constexpr int KeepLogs = 50;

// A static inside the function is built on first use, so logging also works from initialisers that
// run before this file's own.
std::mutex& pathMutex()
{
    static std::mutex m;
    return m;
}

struct LogPair {
    std::string thunk;
    std::string app;
};

LogPair& logPair()
{
    static LogPair pair;
    return pair;
}

std::atomic<char> sideLetter{'S'};

// The trace switch: 0 until read, then 1 (on) or -1 (off).
std::atomic<int> traceState{0};

// Unset means off, as do values starting with 0, N or n, or with "of" in either case. Anything
// else is on: "on" passes because its second letter is not f, and a variable set to empty text is
// on too.
bool readTraceSwitch()
{
    const char* v = std::getenv("VORLA_RPC_LOG");
    if (!v)
        return false;
    char c = v[0];
    if (c == '0' || c == 'N' || c == 'n')
        return false;
    if ((c == 'O' || c == 'o') && (v[1] == 'F' || v[1] == 'f'))
        return false;
    return true;
}

// write may take only part of the data, so the loop goes on from where it stopped. An interrupted
// call is repeated; any other error drops the rest.
void writeAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

// One open-append-close per line, so that the lines of both processes
// interleave whole.
void appendToChannelLog(const char* text, size_t len)
{
    std::string path = thunkLogPath();
    if (path.empty()) {
        static const char notice[] = "!!! Log file for thunk is not set !!!\n";
        writeAll(STDERR_FILENO, notice, sizeof notice - 1);
        return;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // lost silently
    writeAll(fd, text, len);
    ::close(fd);
}

// The side prefix, such as "[S]: ", takes 5 characters, which leaves 4,090 for the message; longer
// text is cut. No line feed is added, so the format must bring its own.
void writeLine(const char* format, va_list args)
{
    char line[LineBuffer];
    int head = std::snprintf(line, sizeof line, "[%c]: ", logSideLetter());
    if (head < 0)
        head = 0;
    std::vsnprintf(line + head, sizeof line - size_t(head), format, args);
    appendToChannelLog(line, std::strlen(line));
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    return "/tmp";
}

// Creates each level in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips
// the root slash. A level that exists is fine; any other error ends the work quietly.
void makeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return;
        }
    }
}

// The number in a log file name: after "Vorla_" or "VorlaRPC_", ending
// exactly four characters before the end of the name.
bool logNumber(const char* name, int32_t& number)
{
    // The shortest name that fits is "Vorla_1.log": 6 + 1 + 4 = 11 characters.
    size_t len = std::strlen(name);
    if (len < 11)
        return false;
    size_t start;
    if (std::strncmp(name, "Vorla_", 6) == 0)
        start = 6;
    else if (std::strncmp(name, "VorlaRPC_", 9) == 0)
        start = 9;
    else
        return false;
    const char* begin = name + start;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for its own.
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    // For "VorlaRPC_12.log" the digits end at 11, which is 15 - 4. Only the length of the ending
    // is tested, not its text.
    if (static_cast<size_t>(end - name) != len - 4)
        return false;
    // The next pair is numbered largest + 1: keep that representable.
    if (v < INT32_MIN || v >= INT32_MAX)
        return false;
    number = static_cast<int32_t>(v);
    return true;
}

} // namespace

std::string logsFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the home folder used instead.
    std::string base = (data && *data == '/') ? std::string(data) : homeFolder() + "/.local/share";
    return base + "/VORLA/Logs";
}

void initLogs()
{
    std::string folder = logsFolder();
    makeFolders(folder);

    // Stays the number in both names when the folder cannot be opened.
    int32_t n = -1;
    if (DIR* dir = ::opendir(folder.c_str())) {
        // Sorted by number first, so begin() is the oldest file and rbegin() has the largest
        // number. The two files of a pair are separate entries.
        std::set<std::pair<int32_t, std::string>> counted;
        while (const dirent* entry = ::readdir(dir)) {
            int32_t number;
            if (logNumber(entry->d_name, number))
                counted.emplace(number, entry->d_name);
        }
        ::closedir(dir);
        // Counts files, not pairs: with 50 present one goes and 49 stay. The entry is erased even
        // when unlink fails, so the loop ends.
        while (counted.size() >= KeepLogs) {
            std::string victim = folder + "/" + counted.begin()->second;
            ::unlink(victim.c_str());
            counted.erase(counted.begin());
        }
        // If the largest number left is 30, the new pair gets 31.
        n = counted.empty() ? 1 : counted.rbegin()->first + 1;
    }

    char thunk[PathBuffer], app[PathBuffer];
    std::snprintf(thunk, sizeof thunk, "%s/%s%d%s", folder.c_str(), "VorlaRPC_", n, ".log");
    std::snprintf(app, sizeof app, "%s/%s%d%s", folder.c_str(), "Vorla_", n, ".log");
    setLogPaths(thunk, app);
    std::fprintf(stderr, "\n* * *\nThunk log: %s\nAppLog: %s\n* * *\n", thunk, app);
    std::fflush(stderr);
}

// Returns a copy made under the lock, so the caller's text stays valid when the pair is replaced.
std::string thunkLogPath()
{
    std::lock_guard<std::mutex> lock(pathMutex());
    return logPair().thunk;
}

std::string appLogPath()
{
    std::lock_guard<std::mutex> lock(pathMutex());
    return logPair().app;
}

void setLogPaths(const std::string& thunkLog, const std::string& appLog)
{
    std::lock_guard<std::mutex> lock(pathMutex());
    logPair().thunk = thunkLog;
    logPair().app = appLog;
}

char logSideLetter() { return sideLetter.load(std::memory_order_relaxed); }
void setLogSideLetter(char letter) { sideLetter.store(letter, std::memory_order_relaxed); }

bool trace_enabled()
{
    int state = traceState.load(std::memory_order_acquire);
    if (state == 0) {
        static std::once_flag once;
        // Threads that arrive together wait here until the switch is read, so the load below never
        // sees 0.
        std::call_once(once, [] { traceState.store(readTraceSwitch() ? 1 : -1, std::memory_order_release); });
        state = traceState.load(std::memory_order_acquire);
    }
    return state > 0;
}

void log_trace(const char* format, ...)
{
    // One cached test before anything else: tracing off costs next to nothing.
    int state = traceState.load(std::memory_order_relaxed);
    // State 0 means not read yet, and only then is the slower trace_enabled called.
    if (state < 0 || (state == 0 && !trace_enabled()))
        return;
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void log_always(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

// Builds the report in one buffer so that prefix and message reach the log in one append, then
// reuses it for the alert.
void log_error(const char* format, ...)
{
    std::string prefix = logSideLetter() == 'M' ? executableVersionInfo() : bundleVersionInfo();
    char text[ErrorLimit + 1];
    int head = std::snprintf(text, ErrorLimit, "%s\n", prefix.c_str());
    // snprintf returns the length it wanted, not what it wrote, so a long prefix is capped at the
    // 4,093 characters that fit.
    size_t used = head < 0 ? 0 : std::min(size_t(head), ErrorLimit - 1);
    va_list args;
    va_start(args, format);
    // Leave room for the final line feed.
    std::vsnprintf(text + used, ErrorLimit - used, format, args);
    va_end(args);
    used = std::strlen(text);
    // The text is at most 4,093 characters here, so the line feed lands at index 4,093 at the
    // latest and the terminator at 4,094, the last element.
    text[used] = '\n';
    text[used + 1] = '\0';
    appendToChannelLog(text, used + 1);
    // The log needs the final line feed; the alert gets the text without it.
    text[used] = '\0';
    showRpcErrorAlert(text);
}

void showRpcErrorAlert(const char* text)
{
    log_trace("__Show string to user__");
    Vorla::Platform::showAlert("RPC Error", text ? text : "", "Ok");
}

namespace {

// The side is a parameter, so each caller fixes its letter whatever logSideLetter holds at the
// time.
std::string versionPrefix(char side, const Vorla::Platform::Bundle* bundle, const char* nameKey)
{
    std::string s = "[";
    s += side;
    s += "] Product: \t" + bundleInfoString(bundle, nameKey);
    s += "\nVersion: \t\t" + bundleInfoString(bundle, "CFBundleVersion") + "\n";
    return s;
}

} // namespace

std::string bundleVersionInfo()
{
    auto bundle = Vorla::Platform::mainBundle();
    // The pointer refers into the local bundle, which outlives the call.
    return versionPrefix('S', bundle ? &*bundle : nullptr, "CFBundleName");
}

std::string executableVersionInfo()
{
    auto bundle = Vorla::Platform::ownBundle(reinterpret_cast<const void*>(&executableVersionInfo),
                                             CALMORA_PLUGIN_IDENTIFIER);
    return versionPrefix('M', bundle ? &*bundle : nullptr, "CFBundleExecutable");
}
