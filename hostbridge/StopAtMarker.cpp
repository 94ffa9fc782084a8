#include "hostbridge/StopAtMarker.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

const char* markerName()
{
    const char* name = std::getenv("CALMORA_STOP_AT");
    return name && *name ? name : nullptr;
}

void stopOnMarker(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (previousHandler)
        previousHandler(type, context, text);
    if (const char* name = markerName(); name && text.trimmed() == QLatin1String(name))
        std::raise(SIGSTOP);
}

} // namespace

void installStopAtMarker()
{
    if (markerName() && !previousHandler)
        previousHandler = qInstallMessageHandler(&stopOnMarker);
}

void stopIfMarker(const char* line)
{
    const char* name = markerName();
    if (name && line && QLatin1String(line) == QLatin1String(name))
        std::raise(SIGSTOP);
}
