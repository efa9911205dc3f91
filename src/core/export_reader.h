#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "series.h"

// Reads an export back: the exact inverse of ExportWriter. The kind is told by the files the
// folder holds: the 205 files of a scope export, or the four files of one or two axes of a
// trajectory export (X the lower axis number, Y the higher; one axis means X = Y). Other entries
// are ignored and never opened. An export's files must be regular files (a link to one counts):
// a FIFO, a device or a socket under such a name is refused without being opened, so reading
// never waits for a writer. An export longer than the program can show is refused before any
// memory is taken for it. Files are only read; nothing here touches a widget, so the reader runs
// on any thread. Every failure is logged and thrown as OpenError.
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

    // An open made on a worker: the export, or the reason it was refused (the English log line,
    // the same in Russian for the window, and the system's error number behind it, 0 if none).
    struct Outcome {
        std::optional<Opened> opened;
        QString reason;
        QString russian;
        int system_error = 0;
    };

    // How many names a "files missing" reason lists before it only counts the rest.
    static constexpr int MISSING_NAMES_LISTED = 5;

    // `folder`: a path as Qt holds it, or as NativePath carries one that is not valid UTF-8.
    static Opened read(const QString& folder);
    // `folder`: the path's bytes as the file system gives them (a name need not be valid UTF-8).
    static Opened read_native(const QByteArray& folder);
    // read_native that never throws: for a worker thread whose result is handed to the GUI.
    static Outcome try_read(const QByteArray& folder) noexcept;

    // Longest series of each kind the program shows (see CaptureLimits).
    static int longest(Kind kind);

    // The 205 file names of a scope export, in field-index order.
    static QStringList scope_file_names();
    // The four file names of one axis of a trajectory export, in series order.
    static QStringList axis_file_names(int axis);
};
