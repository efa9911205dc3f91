#include "hdf5_errors.h"

#include <hdf5.h>

#include <QRegularExpression>
#include <cstring>

namespace {

struct StackText {
    int error_number = 0;
    QString innermost;
};

herr_t read_entry(unsigned, const H5E_error2_t* entry, void* data) {
    auto* text = static_cast<StackText*>(data);
    const QString description = QString::fromUtf8(entry->desc ? entry->desc : "");
    // The file drivers name the system's error as "errno = <n>".
    static const QRegularExpression ERRNO(QStringLiteral("errno = (\\d+)"));
    const auto match = ERRNO.match(description);
    if (match.hasMatch() && text->error_number == 0) text->error_number = match.captured(1).toInt();
    if (text->innermost.isEmpty()) text->innermost = description;
    return 0;
}

// HDF5's own clean-up at exit closes every file still open in it; a file it failed to close
// after a write error is left half released and trips that clean-up. Every file is closed or let
// go here before the exit, so the clean-up is not wanted; it is turned off before the library's
// first use (it cannot be once the library has started).
[[maybe_unused]] const bool NO_EXIT_HANDLER = H5dont_atexit() >= 0;

}  // namespace

namespace Hdf5Errors {

void silence() {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

QString reason(int* error_number) {
    StackText text;
    // Innermost first: the driver's entry, which carries errno, comes before the callers'.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, read_entry, &text);
    H5Eclear2(H5E_DEFAULT);
    if (error_number) *error_number = text.error_number;
    if (text.error_number != 0) return QString::fromLocal8Bit(std::strerror(text.error_number));
    return text.innermost;
}

RecordingFailure failure(RecordingFailure::Kind kind, const QString& path, const QString& what) {
    int error_number = 0;
    const QString why = reason(&error_number);
    QString message = QStringLiteral("Recording: %1 %2 failed").arg(what, path);
    if (!why.isEmpty()) message += QStringLiteral(": %1").arg(why);
    return RecordingFailure(kind, path, error_number, message);
}

}  // namespace Hdf5Errors
