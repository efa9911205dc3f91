#pragma once

#include <QByteArray>
#include <QString>

#include "setup.h"

// Writes a set-up file: UTF-8 JSON with the format, version, program and time of saving first,
// then the parts the set-up holds, each key in the order the format describes.
class SetupWriter {
public:
    static inline const QString PROGRAM = QStringLiteral("Zemrik Oscilloscope");

    static QByteArray to_json(const Setup& setup);
    // Into a temporary file in the same folder, then renamed over `path`: a failure leaves no
    // file behind and the old one as it was, and throws SetupError with the reason.
    static void write(const Setup& setup, const QString& path);
};
