/*
 * Checks SetupReader, which reads a JSON set-up file into a ::Setup. Each refused file must throw
 * a SetupError carrying the reason in English and in Russian, with what() giving the English text,
 * and must leave the target set-up as it was. Most bad files are the full set-up's JSON with one
 * value changed through with_value, so each case trips one check. Other tests cover values that
 * must be accepted and how they are normalized, a warning for each unknown key, and the limits on
 * reading a file from disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "log_capture.h"
#include "setup_error.h"
#include "setup_fixture.h"
#include "setup_reader.h"

namespace {

// One case of the refusal table, named by name in the test's output.
struct BadFile {
    const char* name;
    QByteArray bytes;
    // Parts of the reason in English and in Russian.
    QString english;
    // The test needs only that each text is contained in the reason, so these hold parts of
    // messages, not whole ones.
    QString russian;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.name;
}

// The full set-up's file with one value replaced (REMOVED: taken out).
QByteArray changed(const QStringList& path, const QJsonValue& value) {
    // Each element of path is a key or, inside a list, an index.
    return json_bytes(with_value(full_setup_object(), path, value));
}

QString split(const char* path) {
    return QString::fromUtf8(path);
}

QByteArray changed(const char* path, const QJsonValue& value) {
    // "scope/rows/2/field" becomes {scope, rows, 2, field}. Indexes in paths count from 0 while
    // reasons count from 1, so this path is reported as scope.rows[3].field.
    return changed(split(path).split('/'), value);
}

// The full set-up's file with the scope frame as the frequency source and these signals.
QByteArray frame_signals(const char* input, const char* output) {
    QJsonValue file = with_value(full_setup_object(), {"frequency", "source"}, "Кадр осциллографа");
    file = with_value(file, {"frequency", "input"}, QString::fromUtf8(input));
    return json_bytes(with_value(file, {"frequency", "output"}, QString::fromUtf8(output)));
}

std::vector<BadFile> bad_files() {
    // The multiplier choices in the quoted form the reasons use, so multiplier_off_list can demand
    // the whole list.
    const QString listed_multipliers = QStringLiteral(
        "\"100\", \"10\", \"1\", \"0.1\", \"0.01\", \"0.001\", \"0.0001\", \"1e-05\"");
    return {
        {"not_json",
         QByteArray("{\n  \"format\": \"zemrik-oscilloscope-setup\",\n  \"version\" 1\n}"),
         "not JSON: missing name separator at line 3, column 13",
         "не JSON: нет двоеточия после имени, строка 3, столбец 13"},
        {"garbage_at_end", QByteArray("{}\n\n  x"),
         "not JSON: garbage at the end of the document at line 3, column 3", "строка 3, столбец 3"},
        {"illegal_value", QByteArray("{\"format\": tru}"),
         "not JSON: illegal value at line 1, column 12",
         "недопустимое значение, строка 1, столбец 12"},
        {"not_utf8", QByteArray("{\"format\": \"\xff\xfe\"}"), "not JSON:", "текст не в UTF-8"},
        {"empty_file", QByteArray(), "not JSON:", "не JSON:"},
        {"a_list", QByteArray("[1, 2]"), "not a set-up: the file holds no JSON object",
         "не настройка"},
        {"other_format", changed("format", "pulseview-session"),
         "not a set-up of this program: \"format\" is not \"zemrik-oscilloscope-setup\"",
         "не настройка этой программы"},
        {"no_format", changed("format", REMOVED), "not a set-up of this program",
         "не настройка этой программы"},
        {"newer_version", changed("version", 2), "version: 2 is newer than this program's 1",
         "version: версия 2 новее версии программы (1)"},
        {"version_as_text", changed("version", "1"),
         "version: expected a whole number, found a text", "version: ожидается целое число"},
        {"unknown_field", changed("scope/rows/2/field", "Позиция / Ось 9"),
         "scope.rows[3].field: \"Позиция / Ось 9\" is not a field of this controller",
         "scope.rows[3].field: «Позиция / Ось 9» — не поле этого контроллера"},
        {"heading_as_field", changed("scope/trigger/field", "DOUT"),
         "scope.trigger.field: \"DOUT\" is not a field", "«DOUT» — не поле"},
        {"unknown_reference", changed("scope/trigger/reference", "-"),
         "scope.trigger.reference: \"-\" is not a field", "не поле"},
        {"multiplier_off_list", changed("scope/rows/0/multiplier", 0.5),
         "scope.rows[1].multiplier: \"0.5\" is not one of " + listed_multipliers,
         "scope.rows[1].multiplier: «0.5» нет среди вариантов: «100»"},
        {"time_multiplier_off_list", changed("trajectory/time_rows/7/multiplier", 1000),
         "trajectory.time_rows[8].multiplier: \"1000\" is not one of", "нет среди вариантов"},
        {"display_time_not_tenths", changed("scope/display_time_s", 0.25),
         "scope.display_time_s: 0.25 s is not a positive whole number of 0.1 s up to 10 s",
         "scope.display_time_s: 0.25 с — не положительное целое число раз по 0.1 с"},
        {"display_time_zero", changed("scope/display_time_s", 0), "scope.display_time_s: 0 s",
         "0 с"},
        {"display_time_negative", changed("scope/display_time_s", -0.5),
         "scope.display_time_s: -0.5 s", "-0.5 с"},
        {"display_time_over_10", changed("scope/display_time_s", 10.1),
         "scope.display_time_s: 10.1 s", "10.1 с"},
        {"no_channels", changed("scope/channels", 0), "scope.channels: 0 is outside 1 to 8",
         "scope.channels: 0 вне пределов от 1 до 8"},
        {"nine_channels", changed("scope/channels", 9), "scope.channels: 9 is outside 1 to 8",
         "вне пределов"},
        {"fractional_channels", changed("scope/channels", 2.5),
         "scope.channels: expected a whole number, found a number", "ожидается целое число"},
        {"axis_zero", changed("trajectory/axis_x", 0), "trajectory.axis_x: 0 is outside 1 to 10",
         "вне пределов от 1 до 10"},
        {"axis_eleven", changed("trajectory/axis_y", 11),
         "trajectory.axis_y: 11 is outside 1 to 10", "вне пределов"},
        {"bit_level_two", changed("scope/trigger/field", "DOUT 3"),
         "scope.trigger.level: -123456 is outside 0 to 1", "-123456 вне пределов от 0 до 1"},
        {"word_level_past_int32", changed("scope/trigger/level", 2147483648.0),
         "scope.trigger.level: 2147483648 is outside -2147483648 to 2147483647", "вне пределов"},
        {"position_over_100", changed("scope/trigger/position_percent", 101),
         "scope.trigger.position_percent: 101 is outside 0 to 100", "вне пределов"},
        {"mode_in_english", changed("scope/trigger/mode", "Normal"),
         "scope.trigger.mode: \"Normal\" is not one of \"Выкл.\", \"Авто\", \"Ждущий\", "
         "\"Однократный\"",
         "«Normal» нет среди вариантов"},
        {"seven_rows", changed("scope/rows/7", REMOVED), "scope.rows: holds 7 entries, not 8",
         "scope.rows: 7 элементов вместо 8"},
        {"row_not_object", changed("scope/rows/1", true),
         "scope.rows[2]: expected an object, found true/false", "ожидается объект"},
        {"bool_as_text", changed("scope/auto_redraw", "yes"),
         "scope.auto_redraw: expected true or false, found a text", "ожидается true или false"},
        {"port_as_text", changed("connection/port", "50602"),
         "connection.port: expected a whole number, found a text", "connection.port"},
        {"port_zero", changed("connection/port", 0), "connection.port: 0 is outside 1 to 65535",
         "вне пределов"},
        {"address_as_number", changed("connection/address", 127),
         "connection.address: expected a text, found a number", "ожидается текст"},
        {"part_as_list", changed("trajectory", QJsonArray{}),
         "trajectory: expected an object, found a list", "ожидается объект, а указано: список"},
        {"reserved_part_as_text", changed("math", "x"), "math: expected an object, found a text",
         "math: ожидается объект"},
        {"missing_key", changed("scope/cursors/on", REMOVED), "scope.cursors.on: missing",
         "scope.cursors.on: нет значения"},
        {"missing_phase_wrap", changed("frequency/phase_wrap", REMOVED),
         "frequency.phase_wrap: missing", "нет значения"},
        {"field_null_where_text", changed("scope/trigger/reference", QJsonValue::Null),
         "scope.trigger.reference: expected a text, found null", "ожидается текст"},
        {"step_channel_nine", changed("scope/cursors/step_channel", 9),
         "scope.cursors.step_channel: 9 is outside 1 to 8", "вне пределов"},
        {"cursor_far_out", changed("trajectory/cursors/b_s", 2e6),
         "trajectory.cursors.b_s: 2000000 is outside -1000000 to 1000000", "вне пределов"},
        {"point_step_three", changed("trajectory/point_step", 3),
         "trajectory.point_step: \"3\" is not one of \"1\", \"2\", \"5\"", "«3»"},
        {"view_other", changed("trajectory/view", "XY"), "trajectory.view: \"XY\" is not one of",
         "«XY»"},
        {"segment_off_list", changed("frequency/segment", 1000),
         "frequency.segment: \"1000\" is not one of", "«1000»"},
        {"capture_series_as_field",
         json_bytes(with_value(
             with_value(full_setup_object(), {"frequency", "source"}, "Кадр осциллографа"),
             {"frequency", "input"}, "Скорость REF X")),
         "frequency.input: \"Скорость REF X\" is not a field", "не поле"},
        {"field_as_capture_series", changed("frequency/output", "Позиция / Ось 1"),
         "frequency.output: \"Позиция / Ось 1\" is not a series of the capture",
         "не ряд записи 2D"},
        {"unknown_tab", changed("window/tab", "tab_viewer"),
         "window.tab: \"tab_viewer\" is not one of \"tab_scope\", \"tab_2d\", \"tab_frequency\", "
         "\"tab_recorder\"",
         "«tab_viewer»"},
        {"step_channel_m5", changed("scope/cursors/step_channel", "M5"),
         "scope.cursors.step_channel: \"M5\" is not a computed channel (\"M1\" to \"M4\")",
         "«M5» — не вычисляемый канал"},
        {"math_three_rows", changed("math/rows/3", REMOVED), "math.rows: holds 3 entries, not 4",
         "math.rows: 3 элементов вместо 4"},
        {"math_on_with_unknown_field", changed("math/rows/0/expression", "[Нет поля] + 1"),
         "math.rows[1].expression: the expression of a row that is on is refused at character 1",
         "math.rows[1].expression: нет поля «Нет поля»"},
        {"math_on_with_empty_expression", changed("math/rows/3/expression", ""),
         "math.rows[4].expression: the expression of a row that is on is refused",
         "math.rows[4].expression: пустое выражение"},
        {"math_expression_as_number", changed("math/rows/1/expression", 2),
         "math.rows[2].expression: expected a text, found a number", "ожидается текст"},
        {"math_filter_off_list", changed("math/rows/2/filter", "Медиана"),
         "math.rows[3].filter: \"Медиана\" is not one of \"—\", \"Производная\", \"Интеграл\", "
         "\"ФНЧ\"",
         "«Медиана» нет среди вариантов"},
        {"math_cutoff_zero", changed("math/rows/0/cutoff_hz", 0),
         "math.rows[1].cutoff_hz: 0 is outside 1 to 5000", "0 вне пределов от 1 до 5000"},
        {"math_cutoff_fraction", changed("math/rows/0/cutoff_hz", 99.5),
         "math.rows[1].cutoff_hz: expected a whole number, found a number", "целое число"},
        {"math_multiplier_off_list", changed("math/rows/3/multiplier", 3),
         "math.rows[4].multiplier: \"3\" is not one of", "«3» нет среди вариантов"},
        {"math_missing_on", changed("math/rows/2/on", REMOVED), "math.rows[3].on: missing",
         "math.rows[3].on: нет значения"},
        {"frequency_math_channel_off", frame_signals("Позиция / Ось 1", "M2"),
         "frequency.output: M2 is not on in \"math\"", "frequency.output: M2 не включён в «math»"},
        {"frequency_math_heading", frame_signals("M1: 2", "Позиция / Ось 1"),
         "frequency.input: \"M1: 2\" is not a field", "не поле"},
        {"recorder_fields_in_english", changed("recorder/fields", "scope"),
         "recorder.fields: \"scope\" is not one of \"Все поля\", \"Каналы осциллографа\"",
         "«scope» нет среди вариантов: «Все поля», «Каналы осциллографа»"},
        {"recorder_mode_other", changed("recorder/mode", "Ждущий"),
         "recorder.mode: \"Ждущий\" is not one of \"Непрерывно\", \"По событию\"",
         "нет среди вариантов"},
        {"recorder_before_over_9", changed("recorder/before_s", 9.5),
         "recorder.before_s: 9.5 is outside 0 to 9", "9.5 вне пределов от 0 до 9"},
        {"recorder_after_negative", changed("recorder/after_s", -1),
         "recorder.after_s: -1 is outside 0 to 3600", "вне пределов"},
        {"recorder_after_thousandths", changed("recorder/after_s", 2.005),
         "recorder.after_s: 2.005 s is not a whole number of 0.01 s",
         "2.005 с — не целое число раз по 0.01 с"},
        {"recorder_minutes_over", changed("recorder/minutes", 100001),
         "recorder.minutes: 100001 is outside 0 to 100000", "вне пределов"},
        {"recorder_split_fraction", changed("recorder/split_minutes", 1.5),
         "recorder.split_minutes: expected a whole number, found a number", "целое число"},
        {"recorder_missing_after", changed("recorder/after_s", REMOVED),
         "recorder.after_s: missing", "recorder.after_s: нет значения"},
        {"window_width_zero", changed("window/width", 0), "window.width: 0 is outside", "вне"},
        {"over_a_megabyte",
         changed("math", QJsonObject{{"pad", QString(SetupReader::MAX_FILE_BYTES, 'x')}}),
         "more than 1048576", "больше 1048576"},
    };
}

// Runs the refusal test once for each entry of bad_files().
class SetupBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(SetupBadFile, IsRefusedWithItsReasonAndChangesNothing) {
    const BadFile& bad = GetParam();
    ::Setup window = full_setup();
    // The target differs from the full set-up (two channels, no frequency part). A reader that had
    // written part of the file before refusing would leave a difference that the final comparison
    // catches.
    window.scope->channels = 2;
    window.frequency.reset();
    const ::Setup before = window;
    try {
        SetupReader::read_into(bad.bytes, window);
        // FAIL ends the test, and is reached only when read_into returned instead of throwing.
        FAIL() << "accepted";
    } catch (const SetupError& error) {
        EXPECT_TRUE(error.english().contains(bad.english)) << error.english().toStdString();
        EXPECT_TRUE(error.russian().contains(bad.russian)) << error.russian().toStdString();
        // what() must be the English reason, so code that only sees what() still gets a readable
        // message.
        EXPECT_STREQ(error.what(), error.english().toStdString().c_str());
        // The two texts must differ, which catches a reason left untranslated.
        EXPECT_NE(error.english(), error.russian());
    }
    // A refused file must leave every part of the target unchanged.
    EXPECT_TRUE(window == before);
}

INSTANTIATE_TEST_SUITE_P(Table, SetupBadFile, ::testing::ValuesIn(bad_files()),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoodValue {
    const char* path;
    QJsonValue written;
    // What the set-up holds afterwards, read back through the writer.
    QJsonValue expected;
};

// Values that look unusual but are what a control can show.
TEST(SetupReader, AcceptsWhatTheControlsCanShow) {
    // 0.7 is a whole number of tenths even though the window's list lacks it. 0.30000000000000004
    // and 1.0000000000001 are floating-point neighbours that are read as 0.3 and 1. INT32_MAX is
    // the top of the level's range, and null clears the trigger field or the step channel. 0.29
    // needs only hundredths. Row index 2 takes an expression that does not parse.
    const GoodValue cases[] = {
        {"scope/display_time_s", 0.7, 0.7},  // not on the list: the window adds it
        {"scope/display_time_s", 10, 10},
        {"scope/display_time_s", 0.30000000000000004, 0.3},
        {"scope/rows/0/multiplier", 0.00001, 0.00001},
        {"scope/rows/0/multiplier", 1.0000000000001, 1},
        {"scope/trigger/level", 2147483647, 2147483647},
        {"scope/trigger/field", QJsonValue::Null, QJsonValue::Null},
        {"scope/cursors/step_channel", QJsonValue::Null, QJsonValue::Null},
        {"scope/cursors/step_channel", "M4", "M4"},
        {"recorder/after_s", 3600, 3600},
        {"recorder/before_s", 0.29, 0.29},
        {"math/rows/2/expression", "anything (", "anything ("},
    };
    for (const GoodValue& c : cases) {
        const QStringList path = split(c.path).split('/');
        const ::Setup read = SetupReader::read(changed(path, c.written));
        ::Setup expected_setup = full_setup();
        // The expected set-up also comes from the reader, by reading the expected value into the
        // full set-up. Both sides are therefore compared as set-ups, not as JSON text.
        SetupReader::read_into(changed(path, c.expected), expected_setup);
        EXPECT_TRUE(read == expected_setup) << c.path;
    }
    // Computed channels by name: the step figures' M4, and M1 as the frame's frequency input.
    EXPECT_EQ(
        SetupReader::read(changed("scope/cursors/step_channel", "M4")).scope->cursors.step_channel,
        ControlChoices::MATH_STEP_BASE + 4);
    const ::Setup m1 = SetupReader::read(frame_signals("M1", "Позиция / Ось 1"));
    // As a frequency input, a computed channel is kept by its name.
    EXPECT_EQ(m1.frequency->input, QStringLiteral("M1"));
}

TEST(SetupReader, WarnsOnceForEachUnknownKeyAndReadsTheRest) {
    QJsonValue file = full_setup_object();
    // The four unknown keys sit at the top level, in a part, in a list entry, and, for
    // step_channel, a key of scope.cursors placed under trajectory.cursors where it does not
    // belong.
    file = with_value(file, {"comment"}, "axes of machine 4");
    file = with_value(file, {"scope", "colour"}, "red");
    file = with_value(file, {"scope", "rows", "2", "label"}, "DOUT 3");
    file = with_value(file, {"trajectory", "cursors", "step_channel"}, 2);
    LogCapture log;
    QStringList unknown;
    // The second argument collects the places of the keys that were ignored.
    const ::Setup read = SetupReader::read(json_bytes(file), &unknown);
    // Ignoring the unknown keys leaves exactly the full set-up.
    EXPECT_TRUE(read == full_setup());
    // Places use the dotted, one-based form of the reasons, so rows index 2 is scope.rows[3]. The
    // order is the one the reader reports, not the order in which the keys were added.
    const QStringList places = {"scope.rows[3].label", "scope.colour",
                                "trajectory.cursors.step_channel", "comment"};
    EXPECT_EQ(unknown, places);
    std::vector<QRegularExpression> lines;
    for (const QString& place : places)
        lines.push_back(LogCapture::line_pattern(
            "WARNING", "logger", QStringLiteral("Set-up: unknown key \"%1\" ignored").arg(place)));
    // Each place must appear as a WARNING line of the logger named "logger", in that order.
    EXPECT_TRUE(LogCapture::match_in_order(log.lines_of("logger"), lines))
        << log.lines().join('\n').toStdString();
}

TEST(SetupReader, ARefusedFileLogsNoWarnings) {
    LogCapture log;
    QJsonValue file = with_value(full_setup_object(), {"comment"}, "x");
    // This file has both an unknown key and a refused value. The refusal must come with no warning
    // at all, so warnings are logged only for a file that is read in full.
    file = with_value(file, {"scope", "channels"}, 0);
    EXPECT_THROW(SetupReader::read(json_bytes(file)), SetupError);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST(SetupReader, RefusesFilesItCannotRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    const QString large = dir.filePath(QStringLiteral("large.json"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON, only too large.
    QByteArray bytes = SetupWriter::to_json(full_setup());
    // The file is padded with spaces to one byte over the limit. The JSON stays valid, so only its
    // size can refuse it.
    bytes.append(QByteArray(SetupReader::MAX_FILE_BYTES + 1 - bytes.size(), ' '));
    file.write(bytes);
    file.close();
    // The first MAX_FILE_BYTES bytes, still valid JSON with trailing spaces, read without error,
    // so a file exactly at the limit passes.
    EXPECT_NO_THROW(SetupReader::read(bytes.left(SetupReader::MAX_FILE_BYTES)));

    // A missing file and a directory both fail to read. Only the start of the reason is checked,
    // which leaves the cause after the colon free to vary.
    const std::pair<QString, QString> cases[] = {
        {missing, "cannot read " + missing + ": "},
        {dir.path(), "cannot read " + dir.path() + ": "},
        {large, large + " has more than 1048576 bytes"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            SetupReader::read_file(path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const SetupError& error) {
            EXPECT_TRUE(error.english().startsWith(reason)) << error.english().toStdString();
            // The Russian reason is checked only for naming the path.
            EXPECT_TRUE(error.russian().contains(path)) << error.russian().toStdString();
        }
    }
}

}  // namespace
