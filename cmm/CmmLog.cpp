#include "cmm/CmmLog.h"

// Created on first use under thread-safe static initialisation.
Q_LOGGING_CATEGORY(cmmLogCategory, "lib.cmm")
