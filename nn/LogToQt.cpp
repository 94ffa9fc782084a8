#include "nn/LogToQt.h"

#include <QLoggingCategory>
#include <QString>

namespace Vorla::NN {

namespace {

// Made on first use and never destroyed: lines may still come from static
// destructors at exit.
const QLoggingCategory& category()
{
    static const QLoggingCategory* const c = new QLoggingCategory("lib.nn");
    return *c;
}

using Stream = QDebug (QMessageLogger::*)() const;

// One line of the category, as it stands.
void put(const QLoggingCategory& c, Stream stream, std::string_view text)
{
    (QMessageLogger(nullptr, 0, nullptr, c.categoryName()).*stream)().noquote().nospace()
        << QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

void logToQt(int32_t level, std::string_view text)
{
    const QLoggingCategory& c = category();
    switch (level) {
    case 0:
    case 1:
        if (c.isDebugEnabled())
            put(c, static_cast<Stream>(&QMessageLogger::debug), text);
        break;
    case 2:
        if (c.isInfoEnabled())
            put(c, static_cast<Stream>(&QMessageLogger::info), text);
        break;
    case 3:
        if (c.isWarningEnabled())
            put(c, static_cast<Stream>(&QMessageLogger::warning), text);
        break;
    case 4:
        if (c.isCriticalEnabled())
            put(c, static_cast<Stream>(&QMessageLogger::critical), text);
        break;
    case 5:
        QMessageLogger(nullptr, 0, nullptr, "default").fatal("%s\n", std::string(text).c_str());
    default:
        break;
    }
}

} // namespace Vorla::NN
