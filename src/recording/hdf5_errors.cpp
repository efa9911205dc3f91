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

}  // namespace

namespace Hdf5Errors {

void silence() {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

RecordingFailure failure(RecordingFailure::Kind kind, const QString& path, const QString& what) {
    StackText text;
    // Innermost first: the driver's entry, which carries errno, comes before the callers'.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, read_entry, &text);
    H5Eclear2(H5E_DEFAULT);
    QString message = QStringLiteral("Recording: %1 %2 failed").arg(what, path);
    if (text.error_number != 0)
        message +=
            QStringLiteral(": %1").arg(QString::fromLocal8Bit(std::strerror(text.error_number)));
    else if (!text.innermost.isEmpty())
        message += QStringLiteral(": %1").arg(text.innermost);
    return RecordingFailure(kind, path, text.error_number, message);
}

}  // namespace Hdf5Errors
