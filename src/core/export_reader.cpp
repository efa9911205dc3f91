#include "export_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <new>

#include "capture_limits.h"
#include "export_writer.h"
#include "input_streamer_structure.h"
#include "log_and_throw.h"
#include "open_error.h"
#include "output_streamer_structure.h"
#include "plot_2d.h"
#include "plot_data.h"
#include "series_appender.h"
#include "system_reason.h"

namespace {

[[noreturn]] void fail(const QString& message, int system_error = 0) {
    log_and_throw<OpenError>(message, system_error);
}

int axes_count() {
    return std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

// The folder, opened and listed once; every file is then reached through its descriptor.
struct Folder {
    QString shown;  // the path for messages
    int fd = -1;
    QSet<QString> names;
};

QSet<QString> list_names(int folder_fd, const QString& shown) {
    const int fd = ::dup(folder_fd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        fail(QStringLiteral("Open failed: cannot read folder %1: %2")
                 .arg(shown, SystemReason::english(error)),
             error);
    }
    QSet<QString> names;
    while (const dirent* entry = ::readdir(dir)) names.insert(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

QString missing_reason(const QString& folder, const QStringList& wanted,
                       const QSet<QString>& present) {
    QStringList missing;
    for (const QString& name : wanted)
        if (!present.contains(name)) missing.append(name);
    const int listed = std::min<int>(missing.size(), ExportReader::MISSING_NAMES_LISTED);
    QString names = QStringList(missing.mid(0, listed)).join(QStringLiteral(", "));
    if (missing.size() > listed)
        names += QStringLiteral(" and %1 more").arg(missing.size() - listed);
    return QStringLiteral("Open failed: %1 is not an export: %2 of %3 files missing: %4")
        .arg(folder)
        .arg(missing.size())
        .arg(wanted.size())
        .arg(names);
}

QString type_name(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The size of one of the export's files, after checking, without opening it, that it is a
// regular file (a link is followed).
qint64 regular_file_size(const Folder& folder, const QString& name) {
    struct stat status {};
    if (::fstatat(folder.fd, QFile::encodeName(name).constData(), &status, 0) != 0) {
        const int error = errno;
        fail(QStringLiteral("Open failed: cannot read file %1/%2: %3")
                 .arg(folder.shown, name, SystemReason::english(error)),
             error);
    }
    if (!S_ISREG(status.st_mode))
        fail(QStringLiteral("Open failed: %1/%2 is %3, not a regular file")
                 .arg(folder.shown, name, type_name(status.st_mode)));
    return status.st_size;
}

// Samples per file, after checking that every file is a regular file, holds whole 32-bit values
// and has the length of the others, and that the length is one the program can show.
int common_length(const Folder& folder, const QStringList& names, ExportReader::Kind kind) {
    qint64 length = -1;
    QString first;
    for (const QString& name : names) {
        const qint64 bytes = regular_file_size(folder, name);
        if (bytes % OutputStreamerStructure::FIELD_LENGTH_BYTES != 0)
            fail(QStringLiteral("Open failed: file %1/%2 has %3 bytes, not a multiple of %4")
                     .arg(folder.shown, name)
                     .arg(bytes)
                     .arg(OutputStreamerStructure::FIELD_LENGTH_BYTES));
        const qint64 samples = bytes / OutputStreamerStructure::FIELD_LENGTH_BYTES;
        if (length < 0) {
            length = samples;
            first = name;
        } else if (samples != length) {
            fail(
                QStringLiteral("Open failed: files of unequal length: %1 has %2 samples, %3 has %4")
                    .arg(first)
                    .arg(length)
                    .arg(name)
                    .arg(samples));
        }
    }
    if (length == 0)
        fail(QStringLiteral("Open failed: the export in %1 is empty").arg(folder.shown));
    const int longest = ExportReader::longest(kind);
    if (length > longest)
        fail(QStringLiteral("Open failed: files of %1 samples are longer than the %2 samples a "
                            "%3 export can have")
                 .arg(length)
                 .arg(longest)
                 .arg(kind == ExportReader::Kind::Scope ? QStringLiteral("scope")
                                                        : QStringLiteral("trajectory")));
    return static_cast<int>(length);
}

Series read_series(const Folder& folder, const QString& name, int length) {
    const QString shown = folder.shown + QLatin1Char('/') + name;
    // Non-blocking: should the file have been swapped for a FIFO since it was looked at, the open
    // returns at once and the check below refuses it.
    const Descriptor file(::openat(folder.fd, QFile::encodeName(name).constData(),
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        const int error = errno;
        fail(QStringLiteral("Open failed: cannot read file %1: %2")
                 .arg(shown, SystemReason::english(error)),
             error);
    }
    if (!S_ISREG(status.st_mode))
        fail(QStringLiteral("Open failed: %1 is %2, not a regular file")
                 .arg(shown, type_name(status.st_mode)));
    Series series;
    SeriesAppender<qint32> appender;
    char* out = reinterpret_cast<char*>(appender.append(series, length));
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
                  "the files are read in place as little-endian words");
    qint64 left = static_cast<qint64>(length) * OutputStreamerStructure::FIELD_LENGTH_BYTES;
    while (left > 0) {
        const ssize_t got = ::read(file.get(), out, static_cast<size_t>(left));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            fail(QStringLiteral("Open failed: cannot read file %1: %2")
                     .arg(shown, error != 0 ? SystemReason::english(error)
                                            : QStringLiteral("it ended early")),
                 error);
        }
        out += got;
        left -= got;
    }
    return series;
}

ExportReader::Opened read_folder(const Folder& folder) {
    const QSet<QString>& present = folder.names;
    const QStringList scope_names = ExportReader::scope_file_names();
    ExportReader::Opened opened;
    QStringList names;
    if (std::all_of(scope_names.begin(), scope_names.end(),
                    [&](const QString& n) { return present.contains(n); })) {
        opened.kind = ExportReader::Kind::Scope;
        names = scope_names;
    } else {
        // A trajectory export holds the four files of one or two axes and no other scope file.
        std::vector<int> axes;
        std::vector<int> partial_axes;
        QSet<QString> of_axes;
        for (int axis = 1; axis <= axes_count(); ++axis) {
            const QStringList four = ExportReader::axis_file_names(axis);
            const auto found = std::count_if(four.begin(), four.end(),
                                             [&](const QString& n) { return present.contains(n); });
            if (found == four.size())
                axes.push_back(axis);
            else if (found > 0)
                partial_axes.push_back(axis);
            for (const QString& n : four) of_axes.insert(n);
        }
        const bool other_scope_files = std::any_of(
            scope_names.begin(), scope_names.end(),
            [&](const QString& n) { return present.contains(n) && !of_axes.contains(n); });
        if (other_scope_files || axes.size() > 2 || (axes.empty() && partial_axes.empty()))
            fail(missing_reason(folder.shown, scope_names, present));
        if (!partial_axes.empty())
            fail(missing_reason(folder.shown, ExportReader::axis_file_names(partial_axes.front()),
                                present));
        opened.kind = ExportReader::Kind::Trajectory;
        opened.axis_x = axes.front();
        opened.axis_y = axes.back();
        names = ExportReader::axis_file_names(opened.axis_x) +
                ExportReader::axis_file_names(opened.axis_y);
    }

    opened.length = common_length(folder, names, opened.kind);
    if (opened.kind == ExportReader::Kind::Scope && opened.length % PlotData::SEGMENT_LENGTH != 0)
        fail(QStringLiteral(
                 "Open failed: %1 samples per file are not a whole number of blocks of %2")
                 .arg(opened.length)
                 .arg(PlotData::SEGMENT_LENGTH));
    opened.series.reserve(static_cast<size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        // With X = Y the second four are the first four: read once, shared.
        if (i >= Plot2D::SERIES_PER_AXIS && opened.kind == ExportReader::Kind::Trajectory &&
            opened.axis_x == opened.axis_y)
            opened.series.push_back(
                opened.series[static_cast<size_t>(i - Plot2D::SERIES_PER_AXIS)]);
        else
            opened.series.push_back(read_series(folder, names[i], opened.length));
    }
    return opened;
}

}  // namespace

QStringList ExportReader::scope_file_names() {
    const OutputStreamerStructure layout;
    QStringList names;
    for (const auto& [name, entry] : layout.fields_map) names.append(ExportWriter::file_name(name));
    return names;
}

QStringList ExportReader::axis_file_names(int axis) {
    QStringList names;
    for (const QString& kind : Plot2D::FIELDS_NAMES_ARR)
        names.append(ExportWriter::file_name(kind + OutputStreamerStructure::AXIS_NAME +
                                             QString::number(axis)));
    return names;
}

int ExportReader::longest(Kind kind) {
    return kind == Kind::Scope ? CaptureLimits::LONGEST_FRAME_SAMPLES
                               : CaptureLimits::LONGEST_CAPTURE_SAMPLES;
}

ExportReader::Opened ExportReader::read(const QString& folder) {
    return read_native(QFile::encodeName(folder));
}

ExportReader::Opened ExportReader::read_native(const QByteArray& path) {
    Folder folder;
    folder.shown = QFile::decodeName(path);
    // O_DIRECTORY refuses anything but a folder before it is opened: a FIFO given as the folder
    // never blocks.
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        // Bytes that are not UTF-8 become U+FFFD in a QString and the name is lost: say so
        // rather than "not a folder".
        if (error == ENOENT && folder.shown.contains(QChar::ReplacementCharacter))
            fail(QStringLiteral("Open failed: %1 not found: the folder's name is not valid UTF-8 "
                                "and was lost on the way here")
                     .arg(folder.shown),
                 error);
        if (error == ENOTDIR || error == ENOENT)
            fail(QStringLiteral("Open failed: %1 is not a folder").arg(folder.shown), error);
        fail(QStringLiteral("Open failed: cannot read folder %1: %2")
                 .arg(folder.shown, SystemReason::english(error)),
             error);
    }
    folder.fd = fd.get();
    folder.names = list_names(folder.fd, folder.shown);
    try {
        return read_folder(folder);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Open failed: not enough memory to read the export in %1")
                 .arg(folder.shown),
             ENOMEM);
    }
}

ExportReader::Outcome ExportReader::try_read(const QByteArray& folder) noexcept {
    Outcome outcome;
    try {
        outcome.opened = read_native(folder);
    } catch (const OpenError& error) {
        outcome.reason = QString::fromStdString(error.what());
        outcome.system_error = error.system_error();
    } catch (const std::exception& error) {
        // Anything else (memory for the reason itself, say) still ends as a refused open.
        outcome.reason = QStringLiteral("Open failed: %1").arg(QString::fromUtf8(error.what()));
    }
    return outcome;
}
