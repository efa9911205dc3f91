/*
 * Checks that a set-up comes back unchanged after being written to a JSON file and read again, for
 * several set-ups filled in different ways. It also checks that the writer emits a fixed header
 * and a fixed part order. Each round-trip case builds its ::Setup with a factory function. The
 * test writes that set-up with SetupWriter::write, reads it back with SetupReader::read_file and
 * compares the two with operator==. It also requires that the reader reports no unknown keys and
 * that the folder holds nothing but the file. Further tests check that read_into leaves parts
 * missing from the file as they were, and that the JSON example in the format document reads into
 * a set-up with every part present.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <limits>

#include "setup_error.h"
#include "setup_fixture.h"
#include "setup_reader.h"
#include "setup_writer.h"
#include "version.h"

namespace {

// Everything full_setup() leaves out: empty pickers, no reference, no step channel, the frame as
// the frequency source, the extremes of the ranges.
::Setup other_values() {
    ::Setup s = full_setup();
    // Every part stays present, as in full_setup(), but each value moves to the other end of its
    // range or list. That way each field is compared with a value different from the one in the
    // full case.
    s.connection = ::Setup::Connection{QStringLiteral("10.0.0.1"), ControlChoices::PORT_MAX};
    ::Setup::Scope& scope = *s.scope;
    scope.channels = 1;
    // Clearing every row before setting only row 7 means the row has to come back at its own
    // index, not merely as some set row.
    for (::Setup::ScopeRow& row : scope.rows) row = ::Setup::ScopeRow{};
    scope.rows[7] = {true, QStringLiteral("PSO"), ControlChoices::MULTIPLY_LIST.back()};
    scope.display_time_s = ControlChoices::DISPLAY_TIME_MAX_S;
    scope.auto_redraw = true;
    scope.cursors = {};
    // The two cursors sit at opposite limits, so the negative bound goes through the file as well
    // as the positive one.
    scope.cursors.a_s = -ControlChoices::CURSOR_TIME_LIMIT_S;
    scope.cursors.b_s = ControlChoices::CURSOR_TIME_LIMIT_S;
    scope.cursors.step_channel = ControlChoices::MATH_STEP_BASE + 2;
    // An absent field (std::nullopt) and the lowest qint32 level check that the absent case and
    // the signed lower bound both survive writing and reading.
    scope.trigger = {ControlChoices::TRIGGER_MODES.first(),      std::nullopt,
                     ControlChoices::TRIGGER_CONDITIONS.first(), ControlChoices::NO_REFERENCE,
                     std::numeric_limits<qint32>::min(),         0};
    s.trajectory->axis_x = 1;
    s.trajectory->axis_y = ControlChoices::TRAJECTORY_AXES;
    s.trajectory->point_step = 1;
    s.trajectory->view = ControlChoices::VIEW_XY;
    s.frequency = ::Setup::Frequency{ControlChoices::FREQUENCY_SOURCES.first(),
                                     QStringLiteral("Позиция REF / Ось 9"),
                                     QStringLiteral("M3"),
                                     ControlChoices::FREQUENCY_VIEWS.first(),
                                     ControlChoices::FREQUENCY_WINDOWS.last(),
                                     ControlChoices::FREQUENCY_SEGMENTS.front(),
                                     false,
                                     false};
    // Both window sizes are at their extremes: 1 and WINDOW_SIZE_MAX.
    s.window = ::Setup::Window{1, ControlChoices::WINDOW_SIZE_MAX, QStringLiteral("tab_recorder")};
    // Math is reset to its defaults first, so only row 2 differs from a default row.
    s.math = ::Setup::Math{};
    s.math->rows[2] = {true, QStringLiteral("abs([PSO])"), ControlChoices::MATH_FILTERS.last(),
                       MathFilter::CUTOFF_MAX_HZ, ControlChoices::MULTIPLY_LIST.front()};
    s.recorder = ::Setup::Recorder{
        ControlChoices::RECORD_FIELDS.first(), ControlChoices::RECORD_MODES.first(),
        ControlChoices::RECORD_BEFORE_MAX_S,   0,
        ControlChoices::RECORD_MINUTES_MAX,    0};
    return s;
}

// A bit field's trigger at its top level, a word's at the top of the 32-bit range.
::Setup trigger_on_bit() {
    ::Setup s;
    // Only the scope part is filled, and every other part stays absent, so this case also covers a
    // set-up that is mostly empty.
    s.scope = other_values().scope;
    s.scope->trigger.field = QStringLiteral("DIN 8 / Модуль 1");
    s.scope->trigger.level = 1;
    s.scope->trigger.reference = QStringLiteral("Метка времени REF");
    s.scope->trigger.position_percent = ControlChoices::TRIGGER_POSITION_MAX_PERCENT;
    return s;
}

::Setup connection_only() {
    ::Setup s;
    // Writing and reading only carry the address along, so it can be any text.
    s.connection = ::Setup::Connection{QStringLiteral("not checked here"), 1};
    return s;
}

// One round-trip case. name labels the case in test names and output, and make builds a fresh
// set-up on every call.
struct RoundTrip {
    const char* name;
    ::Setup (*make)();
};

// Makes googletest print the case name instead of the struct's raw bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

class SetupRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SetupRoundTrip, EveryValueComesBackThroughAFile) {
    const ::Setup written = GetParam().make();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setup.json"));
    SetupWriter::write(written, path);

    QStringList unknown;
    // unknown collects whatever the reader did not recognise, and it must stay empty for a file
    // this program wrote itself.
    const ::Setup read = SetupReader::read_file(path, &unknown);
    EXPECT_TRUE(read == written);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(' ').toStdString();
    // Only the file itself: no temporary left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("setup.json")});
}

// The name generator takes each case's name field, so a case is reported with a suffix such as
// "/full".
INSTANTIATE_TEST_SUITE_P(Parts, SetupRoundTrip,
                         ::testing::Values(RoundTrip{"full", full_setup},
                                           RoundTrip{"other_values", other_values},
                                           RoundTrip{"trigger_on_bit", trigger_on_bit},
                                           RoundTrip{"connection_only", connection_only},
                                           RoundTrip{"empty", [] { return ::Setup(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetupWriter, WritesTheHeaderFirstThenThePartsInOrder) {
    const QByteArray json = SetupWriter::to_json(full_setup());
    const QString text = QString::fromUtf8(json);
    // Texts stay readable UTF-8, not \u escapes.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Однократный\"")));
    QStringList keys;
    // Only keys indented by exactly two spaces at a line start match, which means the top-level
    // keys of the pretty-printed object. Deeper keys carry more indentation and are skipped.
    const QRegularExpression top_key(QStringLiteral("^  \"([a-z_]+)\":"),
                                     QRegularExpression::MultilineOption);
    for (auto it = top_key.globalMatch(text); it.hasNext();) keys.append(it.next().captured(1));
    EXPECT_EQ(keys,
              (QStringList{"format", "version", "program", "saved", "connection", "scope",
                           "trajectory", "frequency", "window", "math", "recorder", "viewer"}));

    const QJsonObject top = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(top.value("format").toString(), QStringLiteral("zemrik-oscilloscope-setup"));
    EXPECT_EQ(top.value("version").toInt(), 1);
    // The program field is a fixed prefix followed by Version::full().
    EXPECT_EQ(top.value("program").toString(),
              QStringLiteral("Zemrik Oscilloscope ") + Version::full());
    // saved must parse as an ISO date within 60 seconds of now in either direction, which shows
    // that it holds the time of writing.
    const QDateTime saved = QDateTime::fromString(top.value("saved").toString(), Qt::ISODate);
    ASSERT_TRUE(saved.isValid()) << top.value("saved").toString().toStdString();
    EXPECT_LE(std::abs(saved.secsTo(QDateTime::currentDateTime())), 60);
    // Multipliers as the lists show them.
    EXPECT_TRUE(text.contains(QStringLiteral("\"multiplier\": 1e-05")));
}

TEST(SetupReader, AMissingPartLeavesThatPartAsItWas) {
    ::Setup window = other_values();
    // The recorder and math parts are changed before the copy is taken, so before differs from
    // full_setup() in parts the file does and does not carry.
    window.recorder->minutes = 7;
    window.math.reset();
    const ::Setup before = window;
    QJsonObject file = full_setup_object();
    for (const char* part : {"connection", "trajectory", "window", "recorder"})
        file.remove(QString::fromLatin1(part));
    // read_into fills an existing set-up rather than building a new one. That is what lets parts
    // missing from the file keep their old values.
    SetupReader::read_into(json_bytes(file), window);

    const ::Setup full = full_setup();
    EXPECT_TRUE(window.connection == before.connection);
    EXPECT_TRUE(window.trajectory == before.trajectory);
    EXPECT_TRUE(window.window == before.window);
    EXPECT_TRUE(window.recorder == before.recorder);
    // Parts the file does carry replace what was there. This includes math, which was absent
    // before the read.
    EXPECT_TRUE(window.scope == full.scope);
    EXPECT_TRUE(window.frequency == full.frequency);
    EXPECT_TRUE(window.math == full.math);
}

TEST(SetupFormatDocument, TheExampleIsASetUpThisProgramReads) {
    // OSC_FORM_DIR comes from the build, and the document is found relative to it.
    QFile document(QStringLiteral(OSC_FORM_DIR "/../../docs/setup-format.md"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(document.readAll());
    const QRegularExpressionMatch example =
        QRegularExpression(QStringLiteral("```json\n(.*?)```"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(text);
    ASSERT_TRUE(example.hasMatch());
    QStringList unknown;
    const ::Setup read = SetupReader::read(example.captured(1).toUtf8(), &unknown);
    EXPECT_TRUE(unknown.isEmpty());
    // The example has to carry all seven parts, not merely parse.
    EXPECT_TRUE(read.connection && read.scope && read.trajectory && read.frequency && read.window &&
                read.math && read.recorder);
}

}  // namespace
