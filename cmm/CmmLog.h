#pragma once
// The colour engine's logging category "lib.cmm". Every message of the engine
// goes there; programming errors end the process through CMM_FATAL.

#include <QLoggingCategory>
#include <QMessageLogger>

Q_DECLARE_LOGGING_CATEGORY(cmmLogCategory)

// Writes a fatal message to "lib.cmm" and ends the process.
#define CMM_FATAL(...) \
  QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, cmmLogCategory().categoryName()).fatal(__VA_ARGS__)
