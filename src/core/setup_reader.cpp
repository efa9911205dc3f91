/*
 * Turns the bytes of a set-up file into a Setup: size check, JSON parse into one object, format
 * and version check, then each optional top-level part through its own read function. Every nested
 * object and row gets a SetupFieldReader of its own, finished once its keys are read, so unasked
 * keys of all levels gather in one shared list. Field names, indices and masks come from one
 * static OutputStreamerStructure, and allowed values from ControlChoices. Math is read before
 * frequency, whose computed-channel names are checked against it; any misfit throws SetupError.
 */
#include "setup_reader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <type_traits>

#include "logger.h"
#include "lookup_error.h"
#include "math_expression.h"
#include "output_streamer_structure.h"
#include "plot_data.h"
#include "setup_error.h"
#include "setup_field_reader.h"

namespace {

// The 32-bit bounds are widened to qint64 so they can be passed straight as the whole-number
// limits of SetupFieldReader.
constexpr qint64 INT32_LOW = std::numeric_limits<qint32>::min();
constexpr qint64 INT32_HIGH = std::numeric_limits<qint32>::max();

// Built on first use and shared by every read, so the field layout is constructed once per program
// run.
const OutputStreamerStructure& layout() {
    static const OutputStreamerStructure structure;
    return structure;
}

// The Russian reason for each ParseError; NoError and any value not listed fall through to the
// general syntax-error text.
QString json_error_russian(QJsonParseError::ParseError error) {
    switch (error) {
        case QJsonParseError::UnterminatedObject:
            return QStringLiteral("объект не закрыт");
        case QJsonParseError::MissingNameSeparator:
            return QStringLiteral("нет двоеточия после имени");
        case QJsonParseError::UnterminatedArray:
            return QStringLiteral("список не закрыт");
        case QJsonParseError::MissingValueSeparator:
            return QStringLiteral("нет запятой между значениями");
        case QJsonParseError::IllegalValue:
            return QStringLiteral("недопустимое значение");
        case QJsonParseError::TerminationByNumber:
            return QStringLiteral("файл обрывается на числе");
        case QJsonParseError::IllegalNumber:
            return QStringLiteral("недопустимое число");
        case QJsonParseError::IllegalEscapeSequence:
            return QStringLiteral("недопустимая escape-последовательность");
        case QJsonParseError::IllegalUTF8String:
            return QStringLiteral("текст не в UTF-8");
        case QJsonParseError::UnterminatedString:
            return QStringLiteral("строка не закрыта");
        case QJsonParseError::MissingObject:
            return QStringLiteral("ожидается объект");
        case QJsonParseError::DeepNesting:
            return QStringLiteral("слишком глубокая вложенность");
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("документ слишком велик");
        case QJsonParseError::GarbageAtEnd:
            return QStringLiteral("лишние символы после конца");
        case QJsonParseError::NoError:
            break;
    }
    return QStringLiteral("ошибка синтаксиса");
}

// The document's object, or a refusal naming the line and column of a syntax error.
QJsonObject parse(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt's offset lies just past the character it stumbled on, except for text after the
        // end, where it points at that text.
        const int past = error.error == QJsonParseError::GarbageAtEnd ? 0 : 1;
        // Clamping keeps lastIndexOf and left inside the bytes: an error at offset 0 with `past` 1
        // gives 0, not -1.
        const int offset = qBound(0, error.offset - past, bytes.size());
        // The line starts just after the last newline before the offset, or at 0 when lastIndexOf
        // finds none and gives -1.
        const int line_start = bytes.lastIndexOf('\n', offset - 1) + 1;
        const int line = bytes.left(offset).count('\n') + 1;
        const int column = QString::fromUtf8(bytes.mid(line_start, offset - line_start)).size() + 1;
        SetupFieldReader::refuse(QStringLiteral("not JSON: %1 at line %2, column %3")
                                     .arg(error.errorString())
                                     .arg(line)
                                     .arg(column),
                                 QStringLiteral("не JSON: %1, строка %2, столбец %3")
                                     .arg(json_error_russian(error.error))
                                     .arg(line)
                                     .arg(column));
    }
    // Well-formed JSON that is an array or a single value is still refused; only a top-level
    // object is read as a set-up.
    if (!document.isObject())
        SetupFieldReader::refuse(QStringLiteral("not a set-up: the file holds no JSON object"),
                                 QStringLiteral("не настройка: в файле нет объекта JSON"));
    return document.object();
}

void check_format(SetupFieldReader& top) {
    // Only a present key is read through text(), which refuses a non-text value and marks the key
    // as asked; an absent one is compared as the empty text of an undefined value.
    const QJsonValue format = top.has(QStringLiteral("format"))
                                  ? QJsonValue(top.text(QStringLiteral("format")))
                                  : QJsonValue();
    if (format.toString() != Setup::FORMAT)
        SetupFieldReader::refuse(
            QStringLiteral("not a set-up of this program: \"format\" is not \"%1\"")
                .arg(Setup::FORMAT),
            QStringLiteral("не настройка этой программы: «format» не «%1»").arg(Setup::FORMAT));
    // The version must be a whole number from 1; a version above this program's VERSION is
    // refused, while lower ones pass.
    const qint64 version = top.whole(QStringLiteral("version"), 1, INT32_HIGH);
    if (version > Setup::VERSION)
        top.fail(
            QStringLiteral("version"),
            QStringLiteral("%1 is newer than this program's %2").arg(version).arg(Setup::VERSION),
            QStringLiteral("версия %1 новее версии программы (%2)")
                .arg(version)
                .arg(Setup::VERSION));
    // Told to the user only; any text will do.
    for (const QString& key : {QStringLiteral("program"), QStringLiteral("saved")})
        if (top.has(key)) top.text(key);
}

// Field index of a friendly name, or a refusal naming it.
int field_index(const SetupFieldReader& reader, const QString& key, const QString& name) {
    // parse_field_name reports an unknown name with LookupError; fail() never returns, so no path
    // leaves the catch without throwing.
    try {
        return layout().parse_field_name(name);
    } catch (const LookupError&) {
        reader.fail(key, QStringLiteral("\"%1\" is not a field of this controller").arg(name),
                    QStringLiteral("«%1» — не поле этого контроллера").arg(name));
    }
}

std::optional<QString> field_or_null(SetupFieldReader& reader, const QString& key) {
    const std::optional<QString> name = reader.text_or_null(key);
    // The index is computed only to validate the name; the name itself is what the set-up keeps.
    if (name) field_index(reader, key, *name);
    return name;
}

// Levels a field can take: 0 to 1 for a bit, the 32-bit range for a word or no field.
std::pair<qint64, qint64> level_range(const SetupFieldReader& reader,
                                      const std::optional<QString>& field) {
    // With no field, or a field with no bit mask, any 32-bit level is allowed.
    if (!field) return {INT32_LOW, INT32_HIGH};
    const std::optional<quint32> mask =
        layout().get_mask_by_index(field_index(reader, QStringLiteral("field"), *field)).first;
    if (!mask) return {INT32_LOW, INT32_HIGH};
    // A mask with n set bits allows 0 to 2^n - 1: mask 0x0F0 has 4 set bits, so levels 0 to 15; a
    // single-bit mask gives 0 to 1.
    return {0, (qint64(1) << qPopulationCount(*mask)) - 1};
}

// The step figures' channel: a channel number, a computed channel's name "M1" to "M4", or null.
std::optional<int> step_channel(SetupFieldReader& reader) {
    const QString key = QStringLiteral("step_channel");
    // peek() leaves the key unasked; an absent key or a non-text value takes the numeric path
    // (null, or a channel from 1 to SCOPE_CHANNELS), and only text is read as a computed channel.
    if (!reader.has(key) || !reader.peek(key).isString())
        return reader.whole_or_null(key, 1, ControlChoices::SCOPE_CHANNELS);
    const QString name = reader.text(key);
    const int n = ControlChoices::math_number(name);
    // A zero from math_number, or any name holding a colon, is refused.
    if (n == 0 || name.contains(QLatin1Char(':')))
        reader.fail(key,
                    QStringLiteral("\"%1\" is not a computed channel (\"M1\" to \"M%2\")")
                        .arg(name)
                        .arg(ControlChoices::MATH_ROWS),
                    QStringLiteral("«%1» — не вычисляемый канал («M1»…«M%2»)")
                        .arg(name)
                        .arg(ControlChoices::MATH_ROWS));
    // A computed channel is stored in the same int as a plain channel number, offset by
    // MATH_STEP_BASE: "M2" becomes MATH_STEP_BASE + 2.
    return ControlChoices::MATH_STEP_BASE + n;
}

// Serves both cursor types; the step channel is read only for Setup::ScopeCursors, chosen at
// compile time, so trajectory cursors keep that key unknown.
template <typename Cursors>
void read_cursors(SetupFieldReader reader, Cursors& cursors) {
    constexpr double LIMIT = ControlChoices::CURSOR_TIME_LIMIT_S;
    cursors.on = reader.boolean(QStringLiteral("on"));
    cursors.a_s = reader.number(QStringLiteral("a_s"), -LIMIT, LIMIT);
    cursors.b_s = reader.number(QStringLiteral("b_s"), -LIMIT, LIMIT);
    if constexpr (std::is_same_v<Cursors, Setup::ScopeCursors>) {
        const std::optional<qint64> channel = step_channel(reader);
        // A null channel leaves step_channel at the value the Cursors object already holds.
        if (channel) cursors.step_channel = int(*channel);
    }
    reader.finish();
}

Setup::Trigger read_trigger(SetupFieldReader reader) {
    Setup::Trigger trigger;
    trigger.mode = reader.choice(QStringLiteral("mode"), ControlChoices::TRIGGER_MODES);
    trigger.field = field_or_null(reader, QStringLiteral("field"));
    trigger.condition =
        reader.choice(QStringLiteral("condition"), ControlChoices::TRIGGER_CONDITIONS);
    trigger.reference = reader.text(QStringLiteral("reference"));
    // The reference is kept as text but, unless it is NO_REFERENCE, must name a field of the
    // layout.
    if (trigger.reference != ControlChoices::NO_REFERENCE)
        field_index(reader, QStringLiteral("reference"), trigger.reference);
    // The field is read before the level because the level's allowed range comes from the field's
    // mask.
    const auto [low, high] = level_range(reader, trigger.field);
    trigger.level = reader.whole(QStringLiteral("level"), low, high);
    trigger.position_percent = int(reader.whole(QStringLiteral("position_percent"), 0,
                                                ControlChoices::TRIGGER_POSITION_MAX_PERCENT));
    reader.finish();
    return trigger;
}

double display_time(SetupFieldReader& reader) {
    const QString key = QStringLiteral("display_time_s");
    // The whole double range is let through here so that the block checks below give the reason
    // for a bad value.
    const double seconds =
        reader.number(key, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    const double blocks = std::round(seconds / PlotData::TIME_SEGMENT);
    const bool whole = std::abs(seconds - blocks * PlotData::TIME_SEGMENT) <= 1e-9;
    // The time must be a whole number of TIME_SEGMENT blocks, at least one and at most
    // DISPLAY_TIME_MAX_S, each with 1e-9 of slack for decimal texts. Were TIME_SEGMENT 0.1, 0.3
    // gives 3 blocks and passes, while 0.26 rounds to 3 blocks, is 0.04 off and is refused.
    if (!whole || blocks < 1 || seconds > ControlChoices::DISPLAY_TIME_MAX_S + 1e-9)
        reader.fail(
            key,
            QStringLiteral("%1 s is not a positive whole number of %2 s up to %3 s")
                .arg(SetupFieldReader::number_text(seconds))
                .arg(PlotData::TIME_SEGMENT)
                .arg(ControlChoices::DISPLAY_TIME_MAX_S),
            QStringLiteral("%1 с — не положительное целое число раз по %2 с, не больше %3 с")
                .arg(SetupFieldReader::number_text(seconds))
                .arg(PlotData::TIME_SEGMENT)
                .arg(ControlChoices::DISPLAY_TIME_MAX_S));
    // The number of tenths as the time list writes it: 0.3, not 0.30000000000000004.
    return QString::number(blocks * PlotData::TIME_SEGMENT, 'g', 6).toDouble();
}

Setup::Scope read_scope(SetupFieldReader reader) {
    Setup::Scope scope;
    scope.channels =
        int(reader.whole(QStringLiteral("channels"), 1, ControlChoices::SCOPE_CHANNELS));
    // rows() demands exactly SCOPE_CHANNELS entries, so rows[i] pairs with scope.rows[i]; each row
    // reader is finished on its own so its unknown keys are named with their row.
    std::vector<SetupFieldReader> rows =
        reader.rows(QStringLiteral("rows"), ControlChoices::SCOPE_CHANNELS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Setup::ScopeRow& row = scope.rows[i];
        row.on = rows[i].boolean(QStringLiteral("on"));
        row.field = field_or_null(rows[i], QStringLiteral("field"));
        row.multiplier =
            rows[i].number_choice(QStringLiteral("multiplier"), ControlChoices::MULTIPLY_LIST);
        rows[i].finish();
    }
    // The top-level keys may stand in any order in the file; only the order of the checks, and so
    // which misfit is named first, follows this code.
    scope.display_time_s = display_time(reader);
    scope.auto_redraw = reader.boolean(QStringLiteral("auto_redraw"));
    read_cursors(reader.part(QStringLiteral("cursors")), scope.cursors);
    scope.trigger = read_trigger(reader.part(QStringLiteral("trigger")));
    reader.finish();
    return scope;
}

Setup::Trajectory read_trajectory(SetupFieldReader reader) {
    Setup::Trajectory trajectory;
    trajectory.axis_x =
        int(reader.whole(QStringLiteral("axis_x"), 1, ControlChoices::TRAJECTORY_AXES));
    trajectory.axis_y =
        int(reader.whole(QStringLiteral("axis_y"), 1, ControlChoices::TRAJECTORY_AXES));
    trajectory.point_step =
        int(reader.number_choice(QStringLiteral("point_step"), ControlChoices::POINT_STEPS));
    trajectory.view =
        reader.choice(QStringLiteral("view"), {ControlChoices::VIEW_XY, ControlChoices::VIEW_TIME});
    // Exactly TIME_VIEW_ROWS time rows are required, each with its own reader and finish().
    std::vector<SetupFieldReader> rows =
        reader.rows(QStringLiteral("time_rows"), ControlChoices::TIME_VIEW_ROWS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        trajectory.time_rows[i].on = rows[i].boolean(QStringLiteral("on"));
        trajectory.time_rows[i].multiplier =
            rows[i].number_choice(QStringLiteral("multiplier"), ControlChoices::MULTIPLY_LIST);
        rows[i].finish();
    }
    trajectory.color_by_error = reader.boolean(QStringLiteral("color_by_error"));
    read_cursors(reader.part(QStringLiteral("cursors")), trajectory.cursors);
    reader.finish();
    return trajectory;
}

// A signal of the frequency tab: a field of the frame or a computed channel "M<n>" (one that is
// on, when the file holds the computed channels), or a series of the capture.
std::optional<QString> frequency_signal(SetupFieldReader& reader, const QString& key, bool capture,
                                        const std::optional<Setup::Math>& math) {
    if (!capture) {
        const std::optional<QString> name = reader.text_or_null(key);
        const int n = name ? ControlChoices::math_number(*name) : 0;
        // Outside capture a text counts as a computed channel only when it equals the name
        // math_name gives for its number; anything else, null included, goes through the
        // field-name check instead.
        if (!name || n == 0 || *name != ControlChoices::math_name(n))
            return field_or_null(reader, key);
        // When the file holds a math part, the named channel's row must be on; without one, any
        // computed-channel name is kept.
        if (math && !math->rows[size_t(n - 1)].on)
            reader.fail(key, QStringLiteral("%1 is not on in \"math\"").arg(*name),
                        QStringLiteral("%1 не включён в «math»").arg(*name));
        return name;
    }
    const std::optional<QString> name = reader.text_or_null(key);
    // From a capture only the capture's series names are taken; null is kept as no signal.
    if (name && !ControlChoices::capture_series_names().contains(*name)) {
        reader.fail(key, QStringLiteral("\"%1\" is not a series of the capture").arg(*name),
                    QStringLiteral("«%1» — не ряд записи 2D").arg(*name));
    }
    return name;
}

Setup::Frequency read_frequency(SetupFieldReader reader, const std::optional<Setup::Math>& math) {
    Setup::Frequency frequency;
    frequency.source = reader.choice(QStringLiteral("source"), ControlChoices::FREQUENCY_SOURCES);
    // The capture case is recognised by comparing the chosen text with the
    // FREQUENCY_SOURCE_CAPTURE entry of the same list.
    const bool capture = frequency.source == ControlChoices::FREQUENCY_SOURCES.at(
                                                 ControlChoices::FREQUENCY_SOURCE_CAPTURE);
    frequency.input = frequency_signal(reader, QStringLiteral("input"), capture, math);
    frequency.output = frequency_signal(reader, QStringLiteral("output"), capture, math);
    frequency.view = reader.choice(QStringLiteral("view"), ControlChoices::FREQUENCY_VIEWS);
    frequency.window = reader.choice(QStringLiteral("window"), ControlChoices::FREQUENCY_WINDOWS);
    frequency.segment =
        int(reader.number_choice(QStringLiteral("segment"), ControlChoices::FREQUENCY_SEGMENTS));
    frequency.db = reader.boolean(QStringLiteral("db"));
    frequency.phase_wrap = reader.boolean(QStringLiteral("phase_wrap"));
    reader.finish();
    return frequency;
}

const std::vector<std::string>& field_names() {
    // Every field name of the layout, collected once and handed to MathExpression::parse as the
    // names an expression may use.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, entry] : layout().fields_map) all.push_back(name.toStdString());
        return all;
    }();
    return names;
}

Setup::Math read_math(SetupFieldReader reader) {
    Setup::Math math;
    std::vector<SetupFieldReader> rows =
        reader.rows(QStringLiteral("rows"), ControlChoices::MATH_ROWS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Setup::MathRow& row = math.rows[i];
        row.on = rows[i].boolean(QStringLiteral("on"));
        row.expression = rows[i].text(QStringLiteral("expression"));
        // A row that is off may hold any text, as its line edit may; a row that is on is drawn.
        const MathExpression parsed =
            MathExpression::parse(row.expression.toStdString(), field_names());
        // Every row is parsed, but only a row that is on is refused. error_position counts from 0
        // and is shown from 1, a negative position leaves out " at character"; parsed.reason()
        // goes in as the second reason text.
        if (row.on && !parsed.valid()) {
            const QString at =
                parsed.error_position() < 0
                    ? QString()
                    : QStringLiteral(" at character %1").arg(parsed.error_position() + 1);
            rows[i].fail(QStringLiteral("expression"),
                         QStringLiteral("the expression of a row that is on is refused%1").arg(at),
                         QString::fromStdString(parsed.reason()));
        }
        row.filter = rows[i].choice(QStringLiteral("filter"), ControlChoices::MATH_FILTERS);
        // The cutoff must be a whole number of Hz between the filter's bounds, then is stored as a
        // double.
        row.cutoff_hz =
            double(rows[i].whole(QStringLiteral("cutoff_hz"), qint64(MathFilter::CUTOFF_MIN_HZ),
                                 qint64(MathFilter::CUTOFF_MAX_HZ)));
        row.multiplier =
            rows[i].number_choice(QStringLiteral("multiplier"), ControlChoices::MULTIPLY_LIST);
        rows[i].finish();
    }
    reader.finish();
    return math;
}

// Seconds in steps of RECORD_SECONDS_STEP from 0 to `most`, as the recorder's boxes show them.
double record_seconds(SetupFieldReader& reader, const QString& key, double most) {
    // The range is checked first, then the step. Were the step 0.1, 1.3 gives 13 steps and passes,
    // while 1.26 also rounds to 13 steps, lies 0.04 off and is refused.
    const double seconds = reader.number(key, 0, most);
    const double steps = std::round(seconds / ControlChoices::RECORD_SECONDS_STEP);
    if (std::abs(seconds - steps * ControlChoices::RECORD_SECONDS_STEP) > 1e-9)
        reader.fail(key,
                    QStringLiteral("%1 s is not a whole number of %2 s")
                        .arg(SetupFieldReader::number_text(seconds))
                        .arg(ControlChoices::RECORD_SECONDS_STEP),
                    QStringLiteral("%1 с — не целое число раз по %2 с")
                        .arg(SetupFieldReader::number_text(seconds))
                        .arg(ControlChoices::RECORD_SECONDS_STEP));
    // Rounding the product to two decimals gives back the value as typed: 13 steps of 0.1 come
    // back as 1.3.
    return QString::number(steps * ControlChoices::RECORD_SECONDS_STEP, 'f', 2).toDouble();
}

Setup::Recorder read_recorder(SetupFieldReader reader) {
    Setup::Recorder recorder;
    recorder.fields = reader.choice(QStringLiteral("fields"), ControlChoices::RECORD_FIELDS);
    recorder.mode = reader.choice(QStringLiteral("mode"), ControlChoices::RECORD_MODES);
    recorder.before_s =
        record_seconds(reader, QStringLiteral("before_s"), ControlChoices::RECORD_BEFORE_MAX_S);
    recorder.after_s =
        record_seconds(reader, QStringLiteral("after_s"), ControlChoices::RECORD_AFTER_MAX_S);
    // Both minute counts share one range and one loop, written through pointers into `recorder`.
    for (const auto& [key, minutes] :
         {std::pair{QStringLiteral("minutes"), &recorder.minutes},
          std::pair{QStringLiteral("split_minutes"), &recorder.split_minutes}})
        *minutes = int(reader.whole(key, 0, ControlChoices::RECORD_MINUTES_MAX));
    reader.finish();
    return recorder;
}

Setup::Connection read_connection(SetupFieldReader reader) {
    Setup::Connection connection;
    // Any text is taken as the address; only the port is range-checked.
    connection.address = reader.text(QStringLiteral("address"));
    connection.port = int(
        reader.whole(QStringLiteral("port"), ControlChoices::PORT_MIN, ControlChoices::PORT_MAX));
    reader.finish();
    return connection;
}

Setup::Window read_window(SetupFieldReader reader) {
    Setup::Window window;
    window.width = int(reader.whole(QStringLiteral("width"), 1, ControlChoices::WINDOW_SIZE_MAX));
    window.height = int(reader.whole(QStringLiteral("height"), 1, ControlChoices::WINDOW_SIZE_MAX));
    window.tab = reader.choice(QStringLiteral("tab"), ControlChoices::TAB_NAMES);
    reader.finish();
    return window;
}

template <typename Part, typename Read>
void read_part(SetupFieldReader& top, const QString& key, std::optional<Part>& part, Read read) {
    // An absent part leaves the optional empty; a present one must be an object and is read by its
    // own reader, which finishes itself.
    if (top.has(key)) part = read(top.part(key));
}

}  // namespace

Setup SetupReader::read(const QByteArray& bytes, QStringList* unknown_keys) {
    // Checked here as well, since bytes can reach read() without read_file.
    if (bytes.size() > MAX_FILE_BYTES)
        SetupFieldReader::refuse(
            QStringLiteral("the file has %1 bytes, more than %2")
                .arg(bytes.size())
                .arg(MAX_FILE_BYTES),
            QStringLiteral("в файле %1 байт, больше %2").arg(bytes.size()).arg(MAX_FILE_BYTES));
    QStringList unknown;
    // The top reader has an empty place, so the places of its parts start with their own key.
    SetupFieldReader top(parse(bytes), QString(), unknown);
    check_format(top);

    Setup setup;
    // Math must come before frequency: the lambda reads setup.math, which is empty until read_math
    // has filled it.
    read_part(top, QStringLiteral("connection"), setup.connection, read_connection);
    read_part(top, QStringLiteral("scope"), setup.scope, read_scope);
    read_part(top, QStringLiteral("trajectory"), setup.trajectory, read_trajectory);
    read_part(top, QStringLiteral("math"), setup.math, read_math);
    read_part(top, QStringLiteral("frequency"), setup.frequency,
              [&setup](SetupFieldReader reader) { return read_frequency(reader, setup.math); });
    read_part(top, QStringLiteral("window"), setup.window, read_window);
    read_part(top, QStringLiteral("recorder"), setup.recorder, read_recorder);
    // The viewer part is kept as a raw JSON object; none of its keys are checked here.
    if (top.has(QStringLiteral("viewer"))) setup.viewer = top.object(QStringLiteral("viewer"));
    // Finishing the top reader after every part adds its unasked top-level keys to the same list
    // as the nested ones.
    top.finish();

    // Each ignored key is logged whether or not the caller asked for the list.
    for (const QString& place : unknown)
        qCWarning(logger()).noquote()
            << QStringLiteral("Set-up: unknown key \"%1\" ignored").arg(place);
    if (unknown_keys) *unknown_keys = unknown;
    return setup;
}

Setup SetupReader::read_file(const QString& path, QStringList* unknown_keys) {
    QFile file(path);
    // A file that cannot be opened is refused with the system's reason.
    if (!file.open(QIODevice::ReadOnly))
        SetupFieldReader::refuse(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()),
            QStringLiteral("не удаётся прочитать %1: %2").arg(path, file.errorString()));
    // One byte past the limit is enough to tell a file that is too large.
    const QByteArray bytes = file.read(MAX_FILE_BYTES + 1);
    // A failed read is refused here, before the partial bytes could be parsed.
    if (file.error() != QFileDevice::NoError)
        SetupFieldReader::refuse(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()),
            QStringLiteral("не удаётся прочитать %1: %2").arg(path, file.errorString()));
    if (bytes.size() > MAX_FILE_BYTES)
        SetupFieldReader::refuse(
            QStringLiteral("%1 has more than %2 bytes").arg(path).arg(MAX_FILE_BYTES),
            QStringLiteral("в %1 больше %2 байт").arg(path).arg(MAX_FILE_BYTES));
    return read(bytes, unknown_keys);
}

void SetupReader::read_into(const QByteArray& bytes, Setup& target) {
    // read() throws before merge runs, so a refused set-up leaves `target` as it was.
    target.merge(read(bytes));
}
