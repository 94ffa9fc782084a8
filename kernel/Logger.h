#pragma once

#include <QLoggingCategory>
#include <QString>

// The process-wide logger: admits messages by category rules and writes each
// admitted one as one line to the system log, standard error and the log file.
class Logger {
public:
    // One-time start: rules from VORLA_LOG_RULES and "LogRules.txt", the
    // category filter, the header and the message handler. Later calls do
    // nothing.
    static void init();
    // The log file; must come before the first message to take effect.
    static void setLogFilePath(const char* utf8Path);
    // The log file in use (set, or chosen at the first message).
    static QString logFilePath();

    static void categoryFilter(QLoggingCategory* category);
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
};

Q_DECLARE_LOGGING_CATEGORY(kernelLogCategory)
