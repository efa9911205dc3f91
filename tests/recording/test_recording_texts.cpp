/*
 * Checks the exact texts RecordingTexts builds from recording stops and progress figures: Russian
 * reasons for failures (by kind and error number) and for other stop causes, English reasons, a
 * one-line progress summary and a Russian state label. The helpers build a stop either from a
 * failure or from a bare cause, and build one fixed set of progress figures. Each test compares
 * whole strings, so any change of wording, units or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "recording_texts.h"

namespace {

// Every failure carries the logged message "English", which lets the English-reason test tell the
// logged text apart from a built one.
RecordingStop failure(RecordingFailure::Kind kind, const QString& path, int error_number) {
    return RecordingStop::from_failure(RecordingFailure(kind, path, error_number, "English"));
}

// min_free_bytes of 1000^3 is what the texts render as "1,0 ГБ" and "1.0 GB", so the units are
// decimal. The path appears only in the English low-space sentence.
RecordingStop cause(RecordingStop::Cause cause) {
    RecordingStop stop;
    stop.cause = cause;
    stop.min_free_bytes = 1000LL * 1000 * 1000;
    stop.path = QStringLiteral("data_saved");
    return stop;
}

struct ReasonCase {
    RecordingStop stop;
    const char* russian;
};

// File failures name only the file, not its folder; folder failures give the whole path. Error
// number 0 reads as an internal HDF5 error, an unlisted number such as 200 is printed as it is,
// and NO_NAME ignores its error number.
TEST(RecordingTexts, RussianReasons) {
    const QString file = QStringLiteral("data_saved/rec_5_3_2024_9_7_3.h5");
    const ReasonCase cases[] = {
        {failure(RecordingFailure::Kind::WRITE, file, ENOSPC),
         "не удалось записать файл rec_5_3_2024_9_7_3.h5: нет места на диске"},
        {failure(RecordingFailure::Kind::WRITE, file, EFBIG),
         "не удалось записать файл rec_5_3_2024_9_7_3.h5: превышен допустимый размер файла"},
        {failure(RecordingFailure::Kind::WRITE, file, EIO),
         "не удалось записать файл rec_5_3_2024_9_7_3.h5: ошибка ввода-вывода (диск недоступен?)"},
        {failure(RecordingFailure::Kind::WRITE, file, 0),
         "не удалось записать файл rec_5_3_2024_9_7_3.h5: внутренняя ошибка библиотеки HDF5"},
        {failure(RecordingFailure::Kind::CREATE, file, EACCES),
         "не удалось создать файл rec_5_3_2024_9_7_3.h5: нет прав на запись"},
        {failure(RecordingFailure::Kind::FOLDER, QStringLiteral("/x/y"), EROFS),
         "не удалось создать папку /x/y: диск доступен только для чтения"},
        {failure(RecordingFailure::Kind::WRITE, file, 200),
         "не удалось записать файл rec_5_3_2024_9_7_3.h5: системная ошибка 200"},
        {failure(RecordingFailure::Kind::NO_NAME, file, EEXIST),
         "нет свободного имени для файла rec_5_3_2024_9_7_3.h5"},
        {cause(RecordingStop::Cause::LOW_SPACE),
         "на диске осталось меньше 1,0 ГБ свободного места"},
        {cause(RecordingStop::Cause::NO_TRIGGER), "не выбрано поле синхронизации"},
        {cause(RecordingStop::Cause::TIME_LIMIT), "истекло время записи"},
    };
    for (const ReasonCase& c : cases)
        EXPECT_EQ(RecordingTexts::russian_reason(c.stop), QString::fromUtf8(c.russian));
}

// A failure's English reason is its stored message; other causes get a sentence built from the
// stop's fields.
TEST(RecordingTexts, EnglishReasonOfAFailureIsItsLoggedMessage) {
    EXPECT_EQ(RecordingTexts::english_reason(failure(RecordingFailure::Kind::WRITE, "f", EIO)),
              QStringLiteral("English"));
    EXPECT_EQ(RecordingTexts::english_reason(cause(RecordingStop::Cause::LOW_SPACE)),
              QStringLiteral("Recording stopped: less than 1.0 GB free in data_saved."));
}

// Traced through the expected texts: 600.4 s shows as 00:10:00, 6'100'000'000 bytes as 6.1 GB,
// 10'200'000 B/s as 10.2 MB/s, and 120'549'000'000 free bytes as 120,5 ГБ.
RecordingProgress figures(RecordingState state, RecordingMode mode) {
    RecordingProgress progress;
    progress.state = state;
    progress.mode = mode;
    progress.elapsed_s = 600.4;
    progress.bytes = 6'100'000'000;
    progress.bytes_per_s = 10'200'000;
    progress.free_bytes = 120'549'000'000;
    progress.events = 2;
    progress.files = 7;
    progress.last_file = QStringLiteral("data_saved/rec_5_3_2024_9_7_3.h5");
    return progress;
}

// 90061 s is 25 h 1 min 1 s, so the hours do not wrap at 24. Continuous mode reports the events
// figure (2), while event mode reports files (7).
TEST(RecordingTexts, ProgressLine) {
    EXPECT_EQ(RecordingTexts::progress_line(
                  figures(RecordingState::RECORDING, RecordingMode::CONTINUOUS)),
              QStringLiteral("recording 00:10:00, 6.1 GB, 10.2 MB/s, events 2, gaps 0"));
    RecordingProgress small = figures(RecordingState::RECORDING, RecordingMode::EVENT);
    small.elapsed_s = 90061;  // more than a day
    small.bytes = 912'340'000;
    small.gaps = 3;
    // Event mode counts files, one per trigger.
    EXPECT_EQ(RecordingTexts::progress_line(small),
              QStringLiteral("recording 25:01:01, 912.3 MB, 10.2 MB/s, events 7, gaps 3"));
}

// Finished labels name the last file, with a stop cause added in brackets. Failed labels give the
// failure reason, and a default progress that has a stop reads as a recording that was never
// started.
TEST(RecordingTexts, StateLabel) {
    using State = RecordingState;
    using Mode = RecordingMode;
    EXPECT_EQ(RecordingTexts::state_label(figures(State::RECORDING, Mode::CONTINUOUS)),
              QStringLiteral("Запись: 00:10:00, 6,1 ГБ, 10,2 МБ/с, свободно 120,5 ГБ"));
    EXPECT_EQ(RecordingTexts::state_label(figures(State::FINISHED, Mode::CONTINUOUS)),
              QStringLiteral("Записано: data_saved/rec_5_3_2024_9_7_3.h5"));
    EXPECT_EQ(RecordingTexts::state_label(figures(State::FINISHED, Mode::EVENT)),
              QStringLiteral("Событий: 7, последнее: data_saved/rec_5_3_2024_9_7_3.h5"));
    RecordingProgress short_of_space = figures(State::FINISHED, Mode::CONTINUOUS);
    short_of_space.stop = cause(RecordingStop::Cause::LOW_SPACE);
    EXPECT_EQ(RecordingTexts::state_label(short_of_space),
              QStringLiteral("Записано: data_saved/rec_5_3_2024_9_7_3.h5 (на диске осталось "
                             "меньше 1,0 ГБ свободного места)"));
    RecordingProgress failed = figures(State::FAILED, Mode::CONTINUOUS);
    failed.stop = failure(RecordingFailure::Kind::WRITE, failed.last_file, ENOSPC);
    EXPECT_EQ(RecordingTexts::state_label(failed),
              QStringLiteral("Ошибка записи: не удалось записать файл rec_5_3_2024_9_7_3.h5: нет "
                             "места на диске"));
    RecordingProgress refused;
    refused.stop = cause(RecordingStop::Cause::NO_TRIGGER);
    EXPECT_EQ(RecordingTexts::state_label(refused),
              QStringLiteral("Запись не начата: не выбрано поле синхронизации"));
}

}  // namespace
