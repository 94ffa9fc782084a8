/*
 * Slips a handler in front of Qt's message handler that compares program messages with the marker,
 * while stopIfMarker makes the same comparison for lines passed in directly.
 */
#include "hostbridge/StopAtMarker.h"

#include "kernel/TestHooks.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <string>

namespace {

QtMessageHandler previousHandler = nullptr;

// Decided once per process: the hook check reads a file, and the handler
// below runs for every message.
const std::string& markerName()
{
    static const std::string name = [] {
        const char* value = Vorla::testHookValue("CALMORA_STOP_AT");
        return std::string(value ? value : "");
    }();
    return name;
}

void stopOnMarker(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The earlier handler goes first, so the line is already passed on when the process halts.
    if (previousHandler)
        previousHandler(type, context, text);
    if (text.trimmed() == QLatin1String(markerName().c_str()))
        std::raise(SIGSTOP);
}

} // namespace

void installStopAtMarker()
{
    // A second install would get stopOnMarker back as the previous handler, which would then call
    // itself without end.
    if (!markerName().empty() && !previousHandler)
        previousHandler = qInstallMessageHandler(&stopOnMarker);
}

void stopIfMarker(const char* line)
{
    const std::string& name = markerName();
    if (!name.empty() && line && name == line)
        std::raise(SIGSTOP);
}
