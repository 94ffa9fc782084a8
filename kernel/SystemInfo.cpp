/*
 * Asks the Linux kernel for facts about the machine and the process, through /proc and one raw
 * system call, and keeps nothing between calls. Text queries that fail give an empty value.
 */
#include "kernel/SystemInfo.h"

#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray cpuinfoField(const char* key)
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The file's size reads as 0; read lines until the first match.
    for (int i = 0; i < 4096; ++i) {
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            break;
        const int colon = line.indexOf(':');
        // The key ends at the first colon, and trimming drops the padding, so "flags : fpu vme"
        // gives "fpu vme" for "flags".
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

namespace Vorla::SystemInfo {

QByteArray cpuBrand() { return cpuinfoField("model name"); }
QByteArray cpuFeatures() { return cpuinfoField("flags"); }

QString executablePath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromUtf8(buffer, int(n)) : QString();
}

uint64_t currentThreadId() { return uint64_t(::syscall(SYS_gettid)); }

} // namespace Vorla::SystemInfo
