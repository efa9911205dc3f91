#pragma once

#include <QString>
#include <stdexcept>

#include "system_reason.h"

// A file operation that failed, with the system's error number behind it (0 when the failure is
// the file's content or a limit of this program, not the system's refusal). The message is the
// English log line; russian() gives the same facts for a window's label.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message, int system_error = 0,
                       const QString& russian = QString())
        : std::runtime_error(message.toStdString()),
          _system_error(system_error),
          _russian(russian) {}

    int system_error() const { return _system_error; }
    // The reason in Russian; without one given, the system's reason in Russian.
    QString russian() const {
        return _russian.isEmpty() ? SystemReason::russian(_system_error) : _russian;
    }

private:
    int _system_error;
    QString _russian;
};
