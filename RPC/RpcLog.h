#pragma once
// Channel logs: the numbered pair of log files per run (the channel log that
// both processes append to, and the program's own log), the three line
// writers and the error report with its alert.

#include <string>

// Chooses a new pair in the logs folder ($XDG_DATA_HOME/VORLA/Logs), rotating
// old files so that fewer than 50 remain, and announces it on standard error.
void initLogs();
// The current pair; empty text while none is chosen.
std::string thunkLogPath();
std::string appLogPath();
// Takes a pair chosen by the other process (the child gets it on its command line).
void setLogPaths(const std::string& thunkLog, const std::string& appLog);
// The folder the pair lives in.
std::string logsFolder();

// 'S' until the plug-in entry sets 'M'.
char logSideLetter();
void setLogSideLetter(char letter);

// Trace lines (only when tracing is on), always-written lines, and error
// reports (always written, with the product prefix, and shown as an alert).
// Formats are printf formats fixed in the code: run-time text goes through "%s".
void log_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_always(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// VORLA_RPC_LOG, read once per process.
bool trace_enabled();

// The "RPC Error" alert with one "Ok" button.
void showRpcErrorAlert(const char* text);

// Product prefixes of error reports: the program's (main bundle) and the
// plug-in's (its own bundle).
std::string bundleVersionInfo();
std::string executableVersionInfo();
