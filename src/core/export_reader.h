#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "series.h"

// Reads an export back: the exact inverse of ExportWriter. The kind is told by the files the
// folder holds: the 205 files of a scope export, or the four files of one or two axes of a
// trajectory export (X the lower axis number, Y the higher; one axis means X = Y). Other files
// are ignored. Files are only read. Every failure is logged and thrown as OpenError.
class ExportReader {
public:
    enum class Kind { Scope, Trajectory };

    struct Opened {
        Kind kind = Kind::Scope;
        // Samples per series, the same in every file.
        int length = 0;
        // Scope: one series per field index. Trajectory: the eight series of a capture, X's
        // four then Y's four, in the capture's series order.
        std::vector<Series> series;
        int axis_x = 0;
        int axis_y = 0;
    };

    // How many names a "files missing" reason lists before it only counts the rest.
    static constexpr int MISSING_NAMES_LISTED = 5;

    static Opened read(const QString& folder);

    // The 205 file names of a scope export, in field-index order.
    static QStringList scope_file_names();
    // The four file names of one axis of a trajectory export, in series order.
    static QStringList axis_file_names(int axis);
};
