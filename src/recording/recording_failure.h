#pragma once

#include <QString>
#include <stdexcept>

// Why a recording cannot go on: what failed, on which path, and the system's error number when
// one is known (0 otherwise). The message is English, for the log.
class RecordingFailure : public std::runtime_error {
public:
    enum class Kind {
        FOLDER,   // the folder cannot be made or is not a folder
        CREATE,   // a new file cannot be made
        NO_NAME,  // every fresh name of the second is taken
        WRITE,    // writing, flushing or closing a file failed
    };

    RecordingFailure(Kind kind, QString path, int error_number, const QString& message)
        : std::runtime_error(message.toStdString()),
          kind(kind),
          path(std::move(path)),
          error_number(error_number) {}

    Kind kind;
    QString path;
    int error_number;
};
