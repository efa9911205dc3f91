#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "recording_fixture.h"
#include "recording_texts.h"

namespace {

// Lowers the process's file-size limit for a test and puts it back; a write past it then fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = bytes;
        _set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &_saved); }
    bool set() const { return _set; }

private:
    rlimit _saved{};
    bool _set = false;
};

// A write failure ends the recording with its reason, leaves the caller untouched (blocks are
// still taken and dropped), and the file opens as it was at the last flush, every record equal
// to what was sent.
TEST_F(RecordingFixture, WriteFailureIsReportedAndTheFileStaysReadable) {
    const QByteArray block = GeneratorCheck::blocks(0, 1)[0];
    RecordingProgress progress;
    {
        const FileSizeLimit limit(12u * 1000u * 1000u);
        ASSERT_TRUE(limit.set());
        RecordingWriter writer(settings());
        ASSERT_FALSE(writer.start());
        EXPECT_TRUE(feed_until_end(writer, 20));
        // The caller goes on handing blocks over: nothing waits, nothing breaks.
        for (int b = 0; b < 20; ++b) writer.take_block(block, 1);
        writer.mark();
        writer.stop();
        writer.wait();
        progress = writer.progress();
    }
    EXPECT_EQ(progress.state, RecordingState::FAILED);
    ASSERT_TRUE(progress.stop.failed());
    EXPECT_EQ(progress.stop.failure, RecordingFailure::Kind::WRITE);
    EXPECT_EQ(progress.stop.error_number, EFBIG);
    EXPECT_TRUE(progress.stop.message.contains(QStringLiteral("File too large")))
        << progress.stop.message.toStdString();
    EXPECT_EQ(RecordingTexts::state_label(progress),
              QStringLiteral("Ошибка записи: не удалось записать файл %1: превышен допустимый "
                             "размер файла")
                  .arg(QFileInfo(progress.last_file).fileName()));

    const RecordingRead file(progress.last_file, true);
    ASSERT_TRUE(file.is_open());

    EXPECT_FALSE(file.number_attribute(QStringLiteral("/"), "closed_cleanly"));
    // Every field holds at least what the last flush made durable, equal to what was sent. (A
    // failure inside a flush may leave the last second of a field as zeros: its length, but
    // not its data, reached the disk.)
    EXPECT_GE(progress.durable_records, RecordingFile::CHUNK_RECORDS);
    for (const QString& name : file.members(QStringLiteral("/fields")))
        EXPECT_GE(file.field_length(name), progress.durable_records) << name.toStdString();
    EXPECT_EQ(GeneratorCheck::mismatches(file, 0, progress.durable_records), 0);
}

// Free space falling below the least allowed stops the recording cleanly, with its reason.
TEST_F(RecordingFixture, LowFreeSpaceStopsCleanly) {
    RecordingSettings s = settings();
    ASSERT_TRUE(QDir().mkpath(s.folder));
    const qint64 free = RecordingWriter::free_bytes(s.folder);
    ASSERT_GT(free, 0);
    s.min_free_bytes = free - 10 * 1000 * 1000;
    RecordingWriter writer(s);
    ASSERT_FALSE(writer.start());
    EXPECT_TRUE(feed_until_end(writer, 10));
    writer.stop();
    writer.wait();
    const RecordingProgress progress = writer.progress();
    EXPECT_EQ(progress.state, RecordingState::FINISHED);
    EXPECT_EQ(progress.stop.cause, RecordingStop::Cause::LOW_SPACE);
    const RecordingRead file(progress.last_file);
    EXPECT_EQ(file.number_attribute(QStringLiteral("/"), "closed_cleanly"), 1);
    EXPECT_EQ(file.field_length(QStringLiteral("Метка_времени")), progress.records);
    EXPECT_EQ(GeneratorCheck::mismatches(file), 0);
}

struct Refusal {
    const char* what;
    RecordingStop::Cause cause;
    const char* label;
};

// A start that cannot record says why and makes no file.
TEST_F(RecordingFixture, RefusedStarts) {
    QFile in_the_way(_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    in_the_way.close();
    const Refusal refusals[] = {
        {"no trigger field", RecordingStop::Cause::NO_TRIGGER,
         "Запись не начата: не выбрано поле синхронизации"},
        {"folder is a file", RecordingStop::Cause::FAILURE,
         "Ошибка записи: не удалось создать папку"},
        {"too little space", RecordingStop::Cause::LOW_SPACE,
         "Запись не начата: на диске осталось меньше"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        RecordingSettings s = settings();
        if (refusal.cause == RecordingStop::Cause::NO_TRIGGER) s.mode = RecordingMode::EVENT;
        if (refusal.cause == RecordingStop::Cause::FAILURE) s.folder = in_the_way.fileName();
        if (refusal.cause == RecordingStop::Cause::LOW_SPACE) s.min_free_bytes = 1LL << 62;
        RecordingWriter writer(s);
        const std::optional<RecordingStop> refused = writer.start();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->cause, refusal.cause);
        EXPECT_FALSE(writer.running());
        writer.take_block(GeneratorCheck::blocks(0, 1)[0], 1);
        EXPECT_TRUE(RecordingTexts::state_label(writer.progress())
                        .startsWith(QString::fromUtf8(refusal.label)))
            << RecordingTexts::state_label(writer.progress()).toStdString();
        EXPECT_TRUE(files().isEmpty());
    }
}

}  // namespace
