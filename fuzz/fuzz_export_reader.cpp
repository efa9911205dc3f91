// The export reader on folders of arbitrary entries. The reader reaches its files through the
// file system only (it must see a FIFO or a device as one), so each input is laid out as a small
// folder of its own: names taken from a real export or made of arbitrary bytes (not UTF-8 too),
// regular files of arbitrary content or sparse sizes up to many gigabytes, links, FIFOs and
// folders; optionally a whole scope export first, so the deeper checks are reached. The reader
// must return (libFuzzer's time-out catches a hang on a FIFO), and what it returns must hold
// together: an opened export has the series of its kind, each of its length, within the length
// the program shows; a refusal has a reason.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export_reader.h"
#include "plot_2d.h"

namespace {

constexpr int MAX_ENTRIES = 12;
constexpr int MAX_CONTENT_BYTES = 64;
// Sparse sizes reach past every limit the reader has, and past 32-bit sizes.
constexpr std::int64_t MAX_SPARSE_BYTES = std::int64_t{1} << 34;

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "export reader fault: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const QByteArray& base_folder() {
    static const QByteArray base = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/fuzz_export_reader.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return base;
}

QByteArray entry_name(FuzzedDataProvider& in, const QStringList& scope) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return QFile::encodeName(scope[in.ConsumeIntegralInRange(0, int(scope.size()) - 1)]);
        case 1: {
            const QStringList axis = ExportReader::axis_file_names(in.ConsumeIntegralInRange(0, 9));
            return QFile::encodeName(axis[in.ConsumeIntegralInRange(0, int(axis.size()) - 1)]);
        }
        default: {
            QByteArray name = QByteArray::fromStdString(in.ConsumeRandomLengthString(24));
            name.replace('/', '_');
            name.replace('\0', '_');
            if (name.isEmpty() || name == "." || name == "..") name = "x";
            return name;
        }
    }
}

void make_entry(FuzzedDataProvider& in, const QByteArray& path, const QByteArray& other) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: {  // small file of arbitrary bytes
            const std::string bytes = in.ConsumeRandomLengthString(MAX_CONTENT_BYTES);
            QFile file(QFile::decodeName(path));
            if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), qint64(bytes.size()));
            break;
        }
        case 1: {  // sparse file
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const std::int64_t bytes = in.ConsumeIntegralInRange<std::int64_t>(0, MAX_SPARSE_BYTES);
            if (fd >= 0) {
                // A size the file system refuses leaves an empty file: an entry all the same.
                (void)::ftruncate(fd, bytes);
                ::close(fd);
            }
            break;
        }
        case 2:
            ::mkfifo(path.constData(), 0644);
            break;
        case 3:
            ::mkdir(path.constData(), 0755);
            break;
        case 4:  // a link to the entry made before (the first: a device)
            (void)::symlink(other.constData(), path.constData());
            break;
        default:
            ::unlink(path.constData());
            break;
    }
}

void check(const ExportReader::Outcome& outcome) {
    if (!outcome.opened) {
        if (!outcome.reason.startsWith(QStringLiteral("Open failed: ")))
            fail("refused without a reason", outcome.reason);
        return;
    }
    const ExportReader::Opened& opened = *outcome.opened;
    const std::size_t expected = opened.kind == ExportReader::Kind::Scope
                                     ? std::size_t(ExportReader::scope_file_names().size())
                                     : std::size_t(Plot2D::NUMBER_OF_SERIES);
    if (opened.series.size() != expected)
        fail("series count", QString::number(opened.series.size()));
    if (opened.length <= 0 || opened.length > ExportReader::longest(opened.kind))
        fail("length", QString::number(opened.length));
    for (const Series& series : opened.series)
        if (series.size() != opened.length) fail("series length", QString::number(series.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qInstallMessageHandler(quiet);
    static const QStringList scope = ExportReader::scope_file_names();
    FuzzedDataProvider in(data, size);
    const QByteArray folder = base_folder() + "/input";
    QDir(QFile::decodeName(folder)).removeRecursively();
    if (::mkdir(folder.constData(), 0755) != 0) std::abort();

    if (in.ConsumeBool()) {
        // A whole scope export of one common, sparse length, for the checks past the names.
        const std::int64_t samples = in.ConsumeIntegralInRange<std::int64_t>(0, 300000);
        for (const QString& name : scope) {
            const QByteArray path = folder + '/' + QFile::encodeName(name);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) std::abort();
            if (::ftruncate(fd, samples * 4) != 0) std::abort();
            ::close(fd);
        }
    }
    const int entries = in.ConsumeIntegralInRange(0, MAX_ENTRIES);
    QByteArray previous = "/dev/null";
    for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
        const QByteArray path = folder + '/' + entry_name(in, scope);
        ::unlink(path.constData());
        ::rmdir(path.constData());
        make_entry(in, path, previous);
        previous = path;
    }
    check(ExportReader::try_read(folder));
    return 0;
}
