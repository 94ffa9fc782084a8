#include "kernel/Logger.h"

#include "kernel/LogRules.h"
#include "kernel/Locations.h"
#include "kernel/Product.h"
#include "kernel/SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

Q_LOGGING_CATEGORY(kernelLogCategory, "lib.kernel")

namespace {

// Process-wide state. Never destroyed: messages may arrive from static
// destructors after the exit handler has closed the file.
struct LoggerState {
    std::mutex mutex;
    LogRuleSet ruleSet;
    bool started = false;
    QLoggingCategory::CategoryFilter previousFilter = nullptr;
    QByteArray header;
    QByteArray linePrefix;
    uint64_t mainThread = 0;
    QString logFilePath;
    bool logFilePathSet = false;
    int fd = -1;
    bool fileTried = false;
};

LoggerState& state()
{
    static LoggerState* s = new LoggerState;
    return *s;
}

QByteArray hex(uint64_t v) { return QByteArray::number(qulonglong(v), 16); }

QByteArray buildHeader(const LogRuleSet& rules)
{
    const QByteArray stars(40, '*');
    QByteArray h;
    h.reserve(4096);
    h += stars;
    h += "\nStarted  : " + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    QString exe = Vorla::SystemInfo::executablePath();
    if (exe.isEmpty() && QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath();
    h += "\nProcess  : " + exe.toUtf8();
    h += "\nVersion  : ";
    const QString appVersion = QCoreApplication::applicationVersion();
    const QString fullVersion = Vorla::Product::fullVersion();
    if (!appVersion.isEmpty() && !fullVersion.startsWith(appVersion))
        h += appVersion.toUtf8() + " / ";
    h += fullVersion.toUtf8();
    h += "\nOS       : " + QSysInfo::prettyProductName().toUtf8();
    h += "\nCPU      : ";
    const QByteArray brand = Vorla::SystemInfo::cpuBrand();
    const QByteArray features = Vorla::SystemInfo::cpuFeatures();
    if (!brand.isEmpty())
        h += brand;
    if (!features.isEmpty())
        h += " Features: " + features;
    h += " code: x86_64";
    h += "\nPID      : " + QByteArray::number(qint64(getpid()));
    h += "\nThread ID: " + hex(Vorla::SystemInfo::currentThreadId()) + " - main";
    h += '\n';
    h += stars;
    h += '\n';
    h += "Active Log Rules:\n";
    h += rules.describe();
    h += stars;
    h += '\n';
    return h;
}

void writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

// The log of a second process running beside the owner of `path`:
// "<stem>-<pid><extension>" in the same folder.
QString concurrentLogPath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString pid = QStringLiteral("-") + QString::number(qint64(getpid()));
    if (dot > slash + 1)
        return path.left(dot) + pid + path.mid(dot);
    return path + pid;
}

// Opens `path` for this process alone: the first running process holds a
// lock on it for its lifetime, and the file is truncated or appended to only
// once the lock is ours, so a second process never cuts the first one's log.
// Returns -1 with `busy` set when another process holds it.
int openOwnedLog(const QByteArray& path, bool& busy)
{
    busy = false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

// With the mutex held.
void openLogFile(LoggerState& s)
{
    s.fileTried = true;
    if (!s.logFilePathSet) {
        s.logFilePath = Locations::join(Locations::writable(Dir::Log), QStringLiteral("VORLA.log"));
        s.logFilePathSet = true;
    }
    QByteArray path = s.logFilePath.toUtf8();

    bool busy = false;
    int fd = openOwnedLog(path, busy);
    QByteArray firstLine;
    if (fd < 0 && busy) {
        // Another run of the program writes the usual log: this one gets its
        // own, which says so in its first line.
        const QString own = concurrentLogPath(s.logFilePath);
        firstLine = "This log is " + own.mid(own.lastIndexOf(QLatin1Char('/')) + 1).toUtf8() + ": " +
                    s.logFilePath.mid(s.logFilePath.lastIndexOf(QLatin1Char('/')) + 1).toUtf8() +
                    " belongs to another running process.\n";
        s.logFilePath = own;
        path = own.toUtf8();
        fd = openOwnedLog(path, busy);
    }
    if (fd < 0) {
        const QByteArray report = "*** initLogFile() FAILED: can't open " + path;
        ::syslog(LOG_ERR, "%s", report.constData());
        writeAll(2, report + '\n');
        return;
    }
    struct stat st {};
    const bool append = !firstLine.isEmpty() ? false
                        : ::fstat(fd, &st) == 0 && st.st_size > 0 &&
                              std::difftime(std::time(nullptr), st.st_mtime) < 24 * 60 * 60;
    if (!append) {
        // A log that cannot be cut is appended to.
        [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
    }
    ::fchmod(fd, 0600);
    s.fd = fd;
    if (!firstLine.isEmpty())
        writeAll(fd, firstLine);
    else if (append)
        writeAll(fd, "\n\n\n");
    writeAll(fd, s.header);
}

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_CRIT;
    case QtFatalMsg: return LOG_ALERT;
    }
    return LOG_NOTICE;
}

void shutdownLog()
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fd >= 0) {
        writeAll(s.fd, s.linePrefix + "*** Logger shutdown ***\n");
        ::close(s.fd);
        s.fd = -1;
    }
}

} // namespace

void Logger::setLogFilePath(const char* utf8Path)
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logFilePath = QString::fromUtf8(utf8Path ? utf8Path : "");
    s.logFilePathSet = true;
}

QString Logger::logFilePath()
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.logFilePath;
}

void Logger::init()
{
    LoggerState& s = state();
    if (s.started)
        return;
    s.started = true;

    QByteArray common, product;
    const QString rulesFile = Locations::find(Dir::Log, QStringLiteral("LogRules.txt"));
    if (!rulesFile.isNull())
        LogRuleSet::readRulesFile(rulesFile, common, product, s.ruleSet.errors);

    s.ruleSet.parseRules(qgetenv("VORLA_LOG_RULES"));
    s.ruleSet.parseRules(common);
    s.ruleSet.parseRules(product);
    s.ruleSet.removeRedundant();

    s.previousFilter = QLoggingCategory::installFilter(&Logger::categoryFilter);

    s.header = buildHeader(s.ruleSet);
    s.mainThread = Vorla::SystemInfo::currentThreadId();
    s.linePrefix = "[" + QByteArray::number(qint64(getpid())) + "] ";
    std::atexit(shutdownLog);

    qInstallMessageHandler(&Logger::messageHandler);

    if (!s.ruleSet.errors.isEmpty()) {
        const QByteArray errors = s.ruleSet.errors;
        s.ruleSet.errors.clear();
        QMessageLogger().critical("Errors during Logger initialization:%s", errors.constData());
    }
}

void Logger::categoryFilter(QLoggingCategory* category)
{
    LoggerState& s = state();
    const LogRule* rule = s.ruleSet.decidingRule(category->categoryName());
    if (!rule) {
        if (s.previousFilter)
            s.previousFilter(category);
        return;
    }
    // The built-in rules admit no debug or info message that a category
    // keeps quiet by its own declaration (Qt's painting and event tracing
    // categories admit only warnings unless asked for more): Qt's own filter
    // tells what the category declares; a user's rule decides alone.
    bool quietDebug = false, quietInfo = false;
    if (rule->builtIn && s.previousFilter) {
        s.previousFilter(category);
        quietDebug = !category->isDebugEnabled();
        quietInfo = !category->isInfoEnabled();
    }
    LogRuleSet::applyLevel(category, rule->level);
    if (quietDebug)
        category->setEnabled(QtDebugMsg, false);
    if (quietInfo)
        category->setEnabled(QtInfoMsg, false);
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A message raised while this thread is inside the handler (by something
    // the handler calls) must not wait for the mutex it already holds.
    static thread_local bool inside = false;
    if (inside) {
        writeAll(2, text.toUtf8() + '\n');
        return;
    }
    inside = true;
    struct Leave {
        ~Leave() { inside = false; }
    } leave;

    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.fileTried)
        openLogFile(s);

    QByteArray line;
    line.reserve(1024);
    line += s.linePrefix;

    char clock[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::snprintf(clock, sizeof clock, "[%02d:%02d:%02d] ", tm.tm_hour, tm.tm_min, tm.tm_sec);
    line += clock;

    const uint64_t thread = Vorla::SystemInfo::currentThreadId();
    line += '[';
    if (thread == s.mainThread)
        line += "main";
    else
        line += hex(thread);
    line += "] ";

    switch (type) {
    case QtDebugMsg: line += "[dbg] ["; break;
    case QtInfoMsg: line += "[inf] ["; break;
    case QtWarningMsg: line += "[wrn] ["; break;
    case QtCriticalMsg: line += "[crt] ["; break;
    case QtFatalMsg: line += "[fatal] ["; break;
    default: line += "[#" + QByteArray::number(int(type)) + "] ["; break;
    }
    line += context.category ? context.category : "default";
    line += "] ";

    if ((type == QtCriticalMsg || type == QtFatalMsg) && (context.file || context.function)) {
        line += '[';
        if (context.file) {
            line += context.file;
            line += ':';
            line += QByteArray::number(context.line);
        }
        if (context.file && context.function)
            line += ' ';
        if (context.function)
            line += context.function;
        line += "] ";
    }

    line += text.toUtf8();
    if (!line.endsWith('\n'))
        line += '\n';

    ::syslog(syslogPriority(type), "%.*s", int(line.size()), line.constData());
    writeAll(2, line);
    if (s.fd >= 0)
        writeAll(s.fd, line);   // unbuffered: every line reaches the file at once
}
