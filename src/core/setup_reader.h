#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "setup.h"

// Reads a set-up file: the exact inverse of SetupWriter. The whole file is read and checked
// before anything is returned; the first thing that does not fit refuses it with SetupError,
// whose reason names its place (key, row, or line and column of a JSON syntax error). Keys the
// program does not know are ignored, each with one warning line in the log.
class SetupReader {
public:
    static constexpr qint64 MAX_FILE_BYTES = 1048576;

    // unknown_keys, when given, receives the places of the keys that were ignored.
    static Setup read(const QByteArray& bytes, QStringList* unknown_keys = nullptr);
    static Setup read_file(const QString& path, QStringList* unknown_keys = nullptr);
    // Reads the bytes and merges the parts they hold into `target`; a refused set-up throws and
    // leaves `target` as it was.
    static void read_into(const QByteArray& bytes, Setup& target);
};
