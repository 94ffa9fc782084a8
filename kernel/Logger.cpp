#include "kernel/Logger.h"

#include "kernel/LogRules.h"
#include "kernel/Locations.h"
#include "kernel/Product.h"
#include "kernel/SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <fcntl.h>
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

// With the mutex held.
void openLogFile(LoggerState& s)
{
    s.fileTried = true;
    if (!s.logFilePathSet) {
        s.logFilePath = Locations::join(Locations::writable(Dir::Log), QStringLiteral("VORLA.log"));
        s.logFilePathSet = true;
    }
    const QByteArray path = s.logFilePath.toUtf8();

    struct stat st {};
    bool append = false;
    if (::stat(path.constData(), &st) == 0)
        append = std::difftime(std::time(nullptr), st.st_mtime) < 24 * 60 * 60;

    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0) {
        const QByteArray report = "*** initLogFile() FAILED: can't open " + path;
        ::syslog(LOG_ERR, "%s", report.constData());
        writeAll(2, report + '\n');
        return;
    }
    ::fchmod(fd, 0600);
    s.fd = fd;
    if (append)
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
    const int level = s.ruleSet.levelFor(category->categoryName());
    if (level >= 0)
        LogRuleSet::applyLevel(category, level);
    else if (s.previousFilter)
        s.previousFilter(category);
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
