/*
 * Turns the recorder's figures into texts. Russian reasons are built from a stop's cause, failure
 * kind and errno; English reasons come from the cause or the message the failure logged. Sizes are
 * shown in decimal units and times on an h:m:s clock, and both feed the headless progress line and
 * the window's state label. Russian numbers take a comma as the decimal point.
 */
#include "recording_texts.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr double MEGA = 1e6;
constexpr double GIGA = 1e9;

// One decimal place; Russian text swaps the point for a comma, so 6.1 becomes "6,1".
QString decimal(double value, bool russian) {
    QString text = QString::number(value, 'f', 1);
    if (russian) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// The bare file name, or the whole path when it has none, as for a path ending in a separator.
QString file_of(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}  // namespace

namespace RecordingTexts {

// Error 0 stands for an HDF5 failure that set no system error; unknown numbers are shown as the
// number itself.
QString russian_error(int error_number) {
    switch (error_number) {
        case 0:
            return QStringLiteral("внутренняя ошибка библиотеки HDF5");
        case ENOSPC:
            return QStringLiteral("нет места на диске");
        case EFBIG:
            return QStringLiteral("превышен допустимый размер файла");
        case EDQUOT:
            return QStringLiteral("превышена дисковая квота");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода (диск недоступен?)");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на запись");
        case EROFS:
            return QStringLiteral("диск доступен только для чтения");
        case ENOENT:
            return QStringLiteral("папка не найдена");
        case ENOTDIR:
            return QStringLiteral("на этом месте файл, а не папка");
        case EEXIST:
            return QStringLiteral("файл уже существует");
        case ENODEV:
        case ENXIO:
            return QStringLiteral("устройство недоступно");
        default:
            return QStringLiteral("системная ошибка %1").arg(error_number);
    }
}

// Causes other than FAILURE map to fixed texts. FAILURE falls through to the failure kind, and
// WRITE shares the final write text.
QString russian_reason(const RecordingStop& stop) {
    using Cause = RecordingStop::Cause;
    using Kind = RecordingFailure::Kind;
    switch (stop.cause) {
        case Cause::NONE:
            return QString();
        case Cause::USER:
            return QStringLiteral("запись остановлена");
        case Cause::TIME_LIMIT:
            return QStringLiteral("истекло время записи");
        case Cause::LOW_SPACE:
            return QStringLiteral("на диске осталось меньше %1 свободного места")
                .arg(size_text(stop.min_free_bytes, true));
        case Cause::NO_TRIGGER:
            return QStringLiteral("не выбрано поле синхронизации");
        case Cause::FAILURE:
            break;
    }
    // Looked up once for the kinds that show it; NO_NAME ignores it.
    const QString error = russian_error(stop.error_number);
    switch (stop.failure) {
        case Kind::FOLDER:
            // A folder keeps its whole path; file texts show only the file name.
            return QStringLiteral("не удалось создать папку %1: %2").arg(stop.path, error);
        case Kind::CREATE:
            return QStringLiteral("не удалось создать файл %1: %2").arg(file_of(stop.path), error);
        case Kind::NO_NAME:
            return QStringLiteral("нет свободного имени для файла %1").arg(file_of(stop.path));
        case Kind::WRITE:
            break;
    }
    return QStringLiteral("не удалось записать файл %1: %2").arg(file_of(stop.path), error);
}

// For a failure, the English text is the message taken from the failure, so the label and the log
// read alike.
QString english_reason(const RecordingStop& stop) {
    using Cause = RecordingStop::Cause;
    switch (stop.cause) {
        case Cause::NONE:
            return QString();
        case Cause::USER:
            return QStringLiteral("Recording stopped.");
        case Cause::TIME_LIMIT:
            return QStringLiteral("Recording stopped: its time limit was reached.");
        case Cause::LOW_SPACE:
            return QStringLiteral("Recording stopped: less than %1 free in %2.")
                .arg(size_text(stop.min_free_bytes, false), stop.path);
        case Cause::NO_TRIGGER:
            return QStringLiteral("Recording not started: event mode needs a trigger field.");
        case Cause::FAILURE:
            break;
    }
    return stop.message;
}

// Below 1e9 bytes the value is shown in megabytes, from there in gigabytes. Rounding to one place
// can show 999,960,000 bytes as "1000.0 MB".
QString size_text(qint64 bytes, bool russian) {
    const auto value = static_cast<double>(bytes);
    if (value < GIGA)
        return decimal(value / MEGA, russian) +
               (russian ? QStringLiteral(" МБ") : QStringLiteral(" MB"));
    return decimal(value / GIGA, russian) +
           (russian ? QStringLiteral(" ГБ") : QStringLiteral(" GB"));
}

// Floors to whole seconds and shows negatives as zero. Hours never wrap: 90000 s gives "25:00:00",
// and past 99 hours the field grows to three digits.
QString clock_text(double seconds) {
    const auto whole = static_cast<qint64>(std::max(0.0, std::floor(seconds)));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString progress_line(const RecordingProgress& progress) {
    // In event mode each trigger makes a file, so the file count is shown as the event count.
    const int events = progress.mode == RecordingMode::EVENT ? progress.files : progress.events;
    return QStringLiteral("recording %1, %2, %3 MB/s, events %4, gaps %5")
        .arg(clock_text(progress.elapsed_s), size_text(progress.bytes, false),
             decimal(progress.bytes_per_s / MEGA, false))
        .arg(events)
        .arg(progress.gaps);
}

// IDLE is empty unless a start was refused. RECORDING shows "?" when the free space is negative
// (unknown). FINISHED falls through to the after-stop text.
QString state_label(const RecordingProgress& progress) {
    switch (progress.state) {
        case RecordingState::IDLE:
            return progress.stop.cause == RecordingStop::Cause::NONE
                       ? QString()
                       : QStringLiteral("Запись не начата: ") + russian_reason(progress.stop);
        case RecordingState::RECORDING:
            return QStringLiteral("Запись: %1, %2, %3 МБ/с, свободно %4")
                .arg(clock_text(progress.elapsed_s), size_text(progress.bytes, true),
                     decimal(progress.bytes_per_s / MEGA, true),
                     progress.free_bytes < 0 ? QStringLiteral("?")
                                             : size_text(progress.free_bytes, true));
        case RecordingState::FAILED:
            return QStringLiteral("Ошибка записи: ") + russian_reason(progress.stop);
        case RecordingState::FINISHED:
            break;
    }
    QString text =
        progress.mode == RecordingMode::EVENT
            ? QStringLiteral("Событий: %1, последнее: %2")
                  .arg(progress.files)
                  .arg(progress.last_file.isEmpty() ? QStringLiteral("нет") : progress.last_file)
            : QStringLiteral("Записано: %1").arg(progress.last_file);
    // Only a low-space stop adds its reason; a user stop or a time limit adds nothing.
    if (progress.stop.cause == RecordingStop::Cause::LOW_SPACE)
        text += QStringLiteral(" (%1)").arg(russian_reason(progress.stop));
    return text;
}

}  // namespace RecordingTexts
