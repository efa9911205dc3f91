#pragma once

#include <QString>

#include "logger.h"

// The one way the writers and the reader fail: the English message goes to the log at error level
// and then is thrown as Error (ExportError, OpenError) with its Russian text for the window's
// label and the system's error number if any.
template <class Error>
[[noreturn]] void log_and_throw(const QString& message, const QString& russian,
                                int system_error = 0) {
    qCCritical(logger()).noquote() << message;
    throw Error(message, system_error, russian);
}
