/*
 * Reads an export folder back into memory. The folder is opened once as a descriptor and its entry
 * names are listed once. The kind is chosen from the names present: all scope files, or the four
 * files of one or two axes. Each needed file is then checked with fstatat against the folder
 * descriptor: it must be regular, a whole number of fields long, equal in length to the others and
 * within the kind's limit. These checks run before any memory is taken for samples. Only after
 * that is each file opened and read into a Series. Every failure goes through fail, which logs and
 * throws OpenError with English and Russian text. try_read turns any exception into an Outcome.
 * Descriptor closes the folder and each file on every path, throws included.
 */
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
#include "native_path.h"
#include "open_error.h"
#include "output_streamer_structure.h"
#include "plot_2d.h"
#include "plot_data.h"
#include "series_appender.h"
#include "system_reason.h"

namespace {

// `message`: the English log line; `russian`: the same facts for the window's label.
[[noreturn]] void fail(const QString& message, const QString& russian, int system_error = 0) {
    // system_error stays 0 when no system call lies behind the failure.
    log_and_throw<OpenError>(message, russian, system_error);
}

[[noreturn]] void fail_reading(const QString& what, const QString& what_russian,
                               const QString& shown, int error) {
    // Both texts carry the system's reason for the same errno, in each language.
    fail(QStringLiteral("Open failed: cannot read %1 %2: %3")
             .arg(what, shown, SystemReason::english(error)),
         QStringLiteral("не удаётся прочитать %1 %2: %3")
             .arg(what_russian, shown, SystemReason::russian(error)),
         error);
}

// Axes are scanned up to the larger of the two structures' axis counts, so axis numbers from
// either structure are recognised.
int axes_count() {
    return std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    // A negative fd means nothing is closed, so the result of a failed open can be wrapped first
    // and checked afterwards.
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
    // Every entry name of the folder, decoded once. The kind checks look names up here instead of
    // probing the file system.
    QSet<QString> names;
};

QSet<QString> list_names(int folder_fd, const QString& shown) {
    // fdopendir takes over the descriptor it is given and closedir closes it. The dup keeps
    // folder.fd open for the fstatat and openat calls that follow.
    const int fd = ::dup(folder_fd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        // errno is saved before close can change it. If fdopendir fails, the dup is still ours to
        // close.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        fail_reading(QStringLiteral("folder"), QStringLiteral("папку"), shown, error);
    }
    QSet<QString> names;
    while (const dirent* entry = ::readdir(dir)) names.insert(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

[[noreturn]] void fail_missing(const QString& folder, const QStringList& wanted,
                               const QSet<QString>& present) {
    QStringList missing;
    for (const QString& name : wanted)
        if (!present.contains(name)) missing.append(name);
    // With MISSING_NAMES_LISTED at 5, 8 files missing out of 205 list five names followed by " and
    // 3 more".
    const int listed = std::min<int>(missing.size(), ExportReader::MISSING_NAMES_LISTED);
    const QString names = QStringList(missing.mid(0, listed)).join(QStringLiteral(", "));
    const int more = missing.size() - listed;
    fail(QStringLiteral("Open failed: %1 is not an export: %2 of %3 files missing: %4%5")
             .arg(folder)
             .arg(missing.size())
             .arg(wanted.size())
             .arg(names, more > 0 ? QStringLiteral(" and %1 more").arg(more) : QString()),
         QStringLiteral("%1 — не выгрузка: нет %2 из %3 файлов: %4%5")
             .arg(folder)
             .arg(missing.size())
             .arg(wanted.size())
             .arg(names, more > 0 ? QStringLiteral(" и ещё %1").arg(more) : QString()));
}

// Refuses an export's file that is not a regular file, naming what it is.
[[noreturn]] void fail_not_regular(const QString& shown, mode_t mode) {
    // A type matched by none of the tests below keeps this generic wording.
    QString english = QStringLiteral("not a regular file");
    QString russian = QStringLiteral("не обычный файл");
    if (S_ISDIR(mode)) {
        english = QStringLiteral("a folder");
        russian = QStringLiteral("папка");
    } else if (S_ISFIFO(mode)) {
        english = QStringLiteral("a FIFO");
        russian = QStringLiteral("именованный канал (FIFO)");
    } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
        english = QStringLiteral("a device");
        russian = QStringLiteral("устройство");
    } else if (S_ISSOCK(mode)) {
        english = QStringLiteral("a socket");
        russian = QStringLiteral("сокет");
    }
    fail(QStringLiteral("Open failed: %1 is %2, not a regular file").arg(shown, english),
         QStringLiteral("%1 — %2, а не обычный файл").arg(shown, russian));
}

// The size of one of the export's files, after checking, without opening it, that it is a
// regular file (a link is followed).
qint64 regular_file_size(const Folder& folder, const QString& name) {
    struct stat status {};
    const QString shown = folder.shown + QLatin1Char('/') + name;
    // Flags of 0 follow a link, so a link to a regular file passes and a dangling link fails with
    // the stat error.
    if (::fstatat(folder.fd, QFile::encodeName(name).constData(), &status, 0) != 0)
        fail_reading(QStringLiteral("file"), QStringLiteral("файл"), shown, errno);
    if (!S_ISREG(status.st_mode)) fail_not_regular(shown, status.st_mode);
    return status.st_size;
}

// Samples per file, after checking that every file is a regular file, holds whole 32-bit values
// and has the length of the others, and that the length is one the program can show.
int common_length(const Folder& folder, const QStringList& names, ExportReader::Kind kind) {
    qint64 length = -1;
    QString first;
    for (const QString& name : names) {
        const qint64 bytes = regular_file_size(folder, name);
        // A trailing partial sample is refused rather than dropped.
        if (bytes % OutputStreamerStructure::FIELD_LENGTH_BYTES != 0)
            fail(QStringLiteral("Open failed: file %1/%2 has %3 bytes, not a multiple of %4")
                     .arg(folder.shown, name)
                     .arg(bytes)
                     .arg(OutputStreamerStructure::FIELD_LENGTH_BYTES),
                 QStringLiteral("в файле %1/%2 %3 байт, не кратно %4")
                     .arg(folder.shown, name)
                     .arg(bytes)
                     .arg(OutputStreamerStructure::FIELD_LENGTH_BYTES));
        const qint64 samples = bytes / OutputStreamerStructure::FIELD_LENGTH_BYTES;
        // The first file sets the length and is kept for naming in the unequal-length message.
        if (length < 0) {
            length = samples;
            first = name;
        } else if (samples != length) {
            fail(
                QStringLiteral("Open failed: files of unequal length: %1 has %2 samples, %3 has %4")
                    .arg(first)
                    .arg(length)
                    .arg(name)
                    .arg(samples),
                QStringLiteral("файлы разной длины: в %1 %2 отсчётов, в %3 — %4")
                    .arg(first)
                    .arg(length)
                    .arg(name)
                    .arg(samples));
        }
    }
    // This test runs only after every file agrees, so a mix of lengths is reported as unequal
    // rather than empty.
    if (length == 0)
        fail(QStringLiteral("Open failed: the export in %1 is empty").arg(folder.shown),
             QStringLiteral("выгрузка в %1 пуста").arg(folder.shown));
    const int longest = ExportReader::longest(kind);
    const bool scope = kind == ExportReader::Kind::Scope;
    // The limit is checked from sizes alone, before read_series allocates anything.
    if (length > longest)
        fail(QStringLiteral("Open failed: files of %1 samples are longer than the %2 samples a "
                            "%3 export can have")
                 .arg(length)
                 .arg(longest)
                 .arg(scope ? QStringLiteral("scope") : QStringLiteral("trajectory")),
             QStringLiteral("файлы по %1 отсчётов длиннее %2 отсчётов, которые может иметь "
                            "выгрузка %3")
                 .arg(length)
                 .arg(longest)
                 .arg(scope ? QStringLiteral("осциллографа") : QStringLiteral("траектории")));
    // length is at most longest, which is an int, so the cast keeps its value.
    return static_cast<int>(length);
}

Series read_series(const Folder& folder, const QString& name, int length) {
    const QString shown = folder.shown + QLatin1Char('/') + name;
    // Non-blocking: should the file have been swapped for a FIFO since it was looked at, the open
    // returns at once and the check below refuses it.
    const Descriptor file(::openat(folder.fd, QFile::encodeName(name).constData(),
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // fstat on the opened descriptor checks what was actually opened, which need not be what
    // fstatat saw earlier.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        fail_reading(QStringLiteral("file"), QStringLiteral("файл"), shown, errno);
    if (!S_ISREG(status.st_mode)) fail_not_regular(shown, status.st_mode);
    Series series;
    SeriesAppender<qint32> appender;
    // Bytes are read straight into the storage whose address append returns, room for length
    // 32-bit words, with no buffer in between. The static_assert stops a big-endian build, where
    // reading in place would swap the values.
    char* out = reinterpret_cast<char*>(appender.append(series, length));
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
                  "the files are read in place as little-endian words");
    // The byte count is 64-bit so that length times FIELD_LENGTH_BYTES cannot overflow an int.
    qint64 left = static_cast<qint64>(length) * OutputStreamerStructure::FIELD_LENGTH_BYTES;
    while (left > 0) {
        const ssize_t got = ::read(file.get(), out, static_cast<size_t>(left));
        // An interrupted read is retried. A short read continues from where it stopped.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_reading(QStringLiteral("file"), QStringLiteral("файл"), shown, errno);
        // A zero read before all bytes arrive means the file shrank after it was sized.
        if (got == 0)
            fail(QStringLiteral("Open failed: cannot read file %1: it ended early").arg(shown),
                 QStringLiteral("не удаётся прочитать файл %1: он кончился раньше времени")
                     .arg(shown));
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
    // When every scope name is present, the folder is a scope export whatever axis files it holds.
    if (std::all_of(scope_names.begin(), scope_names.end(),
                    [&](const QString& n) { return present.contains(n); })) {
        opened.kind = ExportReader::Kind::Scope;
        names = scope_names;
    } else {
        // A trajectory export holds the four files of one or two axes and no other scope file.
        std::vector<int> axes;
        std::vector<int> partial_axes;
        QSet<QString> of_axes;
        // Axes are visited in ascending order. Each axis counts as complete when all four names
        // are present, or partial when some are. of_axes gathers every axis name so the test below
        // ignores scope files that are also axis files.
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
        // Any other scope file, more than two complete axes, or no axis file at all is reported as
        // a scope export with files missing, listing the absent scope names.
        if (other_scope_files || axes.size() > 2 || (axes.empty() && partial_axes.empty()))
            fail_missing(folder.shown, scope_names, present);
        // A partly present axis is reported by naming the files missing from the first such axis.
        if (!partial_axes.empty())
            fail_missing(folder.shown, ExportReader::axis_file_names(partial_axes.front()),
                         present);
        opened.kind = ExportReader::Kind::Trajectory;
        // Because of the ascending loop, X is the lower axis number and Y the higher. With one
        // complete axis, X and Y are the same.
        opened.axis_x = axes.front();
        opened.axis_y = axes.back();
        names = ExportReader::axis_file_names(opened.axis_x) +
                ExportReader::axis_file_names(opened.axis_y);
    }

    opened.length = common_length(folder, names, opened.kind);
    // A scope length must divide into blocks of SEGMENT_LENGTH: with a segment of 1000, 5000
    // samples pass and 5500 are refused.
    if (opened.kind == ExportReader::Kind::Scope && opened.length % PlotData::SEGMENT_LENGTH != 0)
        fail(QStringLiteral(
                 "Open failed: %1 samples per file are not a whole number of blocks of %2")
                 .arg(opened.length)
                 .arg(PlotData::SEGMENT_LENGTH),
             QStringLiteral("%1 отсчётов в файле — не целое число блоков по %2")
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

// One name per entry of the layout's fields_map, in its iteration order, each made by
// ExportWriter::file_name.
QStringList ExportReader::scope_file_names() {
    const OutputStreamerStructure layout;
    QStringList names;
    for (const auto& [name, entry] : layout.fields_map) names.append(ExportWriter::file_name(name));
    return names;
}

QStringList ExportReader::axis_file_names(int axis) {
    QStringList names;
    // Each name joins a field kind, the axis name and the axis number, then passes through the
    // same file_name as the writer.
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
    // The path goes through NativePath as bytes, so a name that is not valid UTF-8 reaches open as
    // NativePath carries it.
    return read_native(NativePath::to_bytes(folder));
}

ExportReader::Opened ExportReader::read_native(const QByteArray& path) {
    Folder folder;
    // The decoded name is used only in messages. open gets the path's own bytes.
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
                 QStringLiteral("%1 не найдена: имя папки — не UTF-8, и оно потерялось по пути "
                                "сюда")
                     .arg(folder.shown),
                 error);
        // Both a missing path and one that names something other than a folder are reported as not
        // a folder.
        if (error == ENOTDIR || error == ENOENT)
            fail(QStringLiteral("Open failed: %1 is not a folder").arg(folder.shown),
                 QStringLiteral("%1 — не папка").arg(folder.shown), error);
        fail_reading(QStringLiteral("folder"), QStringLiteral("папку"), folder.shown, error);
    }
    // folder.fd borrows from fd, which stays open until read_native returns, after read_folder has
    // finished.
    folder.fd = fd.get();
    folder.names = list_names(folder.fd, folder.shown);
    // Running out of memory, in the series storage or elsewhere, becomes a logged OpenError with
    // ENOMEM. Other exceptions pass through unchanged.
    try {
        return read_folder(folder);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Open failed: not enough memory to read the export in %1")
                 .arg(folder.shown),
             QStringLiteral("недостаточно памяти, чтобы прочитать выгрузку в %1").arg(folder.shown),
             ENOMEM);
    }
}

ExportReader::Outcome ExportReader::try_read(const QByteArray& folder) noexcept {
    Outcome outcome;
    try {
        outcome.opened = read_native(folder);
    } catch (const OpenError& error) {
        outcome.reason = QString::fromStdString(error.what());
        outcome.russian = error.russian();
        outcome.system_error = error.system_error();
    } catch (const std::exception& error) {
        // Anything else (memory for the reason itself, say) still ends as a refused open.
        outcome.reason = QStringLiteral("Open failed: %1").arg(QString::fromUtf8(error.what()));
        // system_error stays 0 here. This path is logged below because nothing logged it before.
        outcome.russian = QStringLiteral("непредвиденная ошибка чтения");
        qCCritical(logger()).noquote() << outcome.reason;
    }
    return outcome;
}
