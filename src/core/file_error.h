#pragma once

#include <QString>
#include <stdexcept>

// A file operation that failed, with the system's error number behind it (0 when the failure is
// the file's content or a limit of this program, not the system's refusal). The message is the
// English log line; SystemReason::russian(system_error()) gives the reason for a label.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message, int system_error = 0)
        : std::runtime_error(message.toStdString()), _system_error(system_error) {}

    int system_error() const { return _system_error; }

private:
    int _system_error;
};
