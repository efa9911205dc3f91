/*
 * Turns the command line of a recording without a window into HeadlessOptions. parse returns
 * straight away on -h or --help. Otherwise it lets QCommandLineParser read the options that
 * Options declares, then checks in turn the folder, the IPv4 target, the field choice, the mode,
 * both minute amounts and the free-space limit. Last it checks that scope fields and event mode
 * come with a set-up. Each check fills result.settings as it passes and stops at the first bad
 * value, with a message in error. help_text builds the same parser, so the help lists the same
 * options that parse accepts.
 */
#include "headless_options.h"

#include <arpa/inet.h>

#include <QCommandLineParser>
#include <QRegularExpression>
#include <cmath>

#include "output_streamer_structure.h"

namespace {

// The accepted values of --record-fields and --record-mode, compared exactly, so case matters.
const QString FIELDS_ALL = QStringLiteral("all");
const QString FIELDS_SCOPE = QStringLiteral("scope");
const QString MODE_CONTINUOUS = QStringLiteral("continuous");
const QString MODE_EVENT = QStringLiteral("event");
// Far beyond any shift, and far from overflow once turned into records.
constexpr double MOST_MINUTES = 1e6;
// Decimal megabytes: 1 MB is 1,000,000 bytes.
constexpr double BYTES_PER_MB = 1e6;

// Both parse and help_text build this afresh, so the declarations and their defaults live in one
// place.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays this help.")};
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("Record the stream without a window into <folder> "
                                             "(made if missing)."),
                              QStringLiteral("folder")};
    QCommandLineOption connect{QStringLiteral("connect"),
                               QStringLiteral("The controller, e.g. 192.168.1.10:50602."),
                               QStringLiteral("ipv4:port")};
    QCommandLineOption fields{
        QStringLiteral("record-fields"),
        QStringLiteral("all (default): the %1 fields; scope: the set-up's ticked channels.")
            .arg(OutputStreamerStructure().fields_map.size()),
        QStringLiteral("all|scope"), FIELDS_ALL};
    QCommandLineOption mode{QStringLiteral("record-mode"),
                            QStringLiteral("continuous (default), or event: one file per "
                                           "trigger of the set-up."),
                            QStringLiteral("continuous|event"), MODE_CONTINUOUS};
    QCommandLineOption minutes{QStringLiteral("record-minutes"),
                               QStringLiteral("End after N minutes (0, the default: never)."),
                               QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption split{QStringLiteral("record-split-minutes"),
                             QStringLiteral("A new file every N minutes of stream (0, the "
                                            "default: one file)."),
                             QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption setup{QStringLiteral("setup"),
                             QStringLiteral("Set-up file giving the channels and the trigger."),
                             QStringLiteral("file")};
    QCommandLineOption min_free{
        QStringLiteral("record-min-free-mb"),
        QStringLiteral("Stop cleanly when the folder's free space falls below N MB (default "
                       "1000)."),
        QStringLiteral("N"),
        QString::number(static_cast<double>(RecordingSettings::MIN_FREE_BYTES) / BYTES_PER_MB)};
    // Declared only so that the parser accepts --open here and parse can refuse it with its own
    // message, not an unknown-option error.
    QCommandLineOption open{QStringLiteral("open"), QStringLiteral("Not with --record."),
                            QStringLiteral("folder")};

    void add_to(QCommandLineParser& parser) const {
        parser.setApplicationDescription(
            QStringLiteral("Zemrik Oscilloscope: record the controller's stream to HDF5 files "
                           "without a window. One progress line every 10 s on standard error; "
                           "SIGINT or SIGTERM ends the recording cleanly."));
        parser.addOptions(
            {help, record, connect, fields, mode, minutes, split, setup, min_free, open});
    }
};

// Refuses text that is not a number, infinities, NaN, negatives and values above `most`, so "1e7"
// fails against 1e6; `value` is written even when the result is false.
bool read_amount(const QString& text, double most, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 && value <= most;
}

bool read_target(const QString& text, QString& address, int& port) {
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    address = text.left(colon);
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1) return false;
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]{1,5}$"));
    const QString digits = text.mid(colon + 1);
    port = DIGITS.match(digits).hasMatch() ? digits.toInt() : 0;
    return port >= 1 && port <= 65535;
}

}  // namespace

// Index 0 is the program and is skipped; both "--record folder" and "--record=folder" count.
bool HeadlessOptions::requested(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments[i] == RECORD || arguments[i].startsWith(RECORD + QLatin1Char('=')))
            return true;
    return false;
}

std::optional<HeadlessOptions> HeadlessOptions::parse(const QStringList& arguments,
                                                      QString& error) {
    HeadlessOptions result;
    // "--record --help" asks for help too, though the parser would take it for the folder.
    for (const QString& argument : arguments.mid(1))
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
            return result;
        }
    const Options options;
    QCommandLineParser parser;
    options.add_to(parser);
    // Fails on an unknown option or an option missing its value, with the parser's own text.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // Returns std::nullopt, so each check can set the message and end parse in one statement.
    auto fail = [&error](const QString& reason) {
        error = reason;
        return std::nullopt;
    };
    if (parser.isSet(options.open) || !parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("--record records without a window: it opens no folder or "
                           "file (--open, or a folder argument)."));
    RecordingSettings& settings = result.settings;
    settings.folder = parser.value(options.record);
    // "--record=" with nothing after it reaches here as an empty folder.
    if (settings.folder.isEmpty()) return fail(QStringLiteral("--record needs a folder."));
    if (!parser.isSet(options.connect))
        return fail(QStringLiteral("--record needs --connect <ipv4>:<port>."));
    const QString target = parser.value(options.connect);
    if (!read_target(target, result.address, result.port))
        return fail(QStringLiteral("--connect \"%1\": expected <ipv4>:<port>, e.g. "
                                   "192.168.1.10:50602.")
                        .arg(target));
    // Rebuilt from the parsed parts, so a port written "0080" appears as 80.
    settings.source = QStringLiteral("%1:%2").arg(result.address).arg(result.port);

    const QString fields = parser.value(options.fields);
    if (fields != FIELDS_ALL && fields != FIELDS_SCOPE)
        return fail(QStringLiteral("--record-fields \"%1\": expected all or scope.").arg(fields));
    result.scope_fields = fields == FIELDS_SCOPE;
    settings.all_fields = !result.scope_fields;
    const QString mode = parser.value(options.mode);
    if (mode != MODE_CONTINUOUS && mode != MODE_EVENT)
        return fail(
            QStringLiteral("--record-mode \"%1\": expected continuous or event.").arg(mode));
    settings.mode = mode == MODE_EVENT ? RecordingMode::EVENT : RecordingMode::CONTINUOUS;

    // A table, so both minute options share one check and one message; names().constFirst() gives
    // the option's long name for that message.
    const std::pair<const QCommandLineOption*, double*> amounts[] = {
        {&options.minutes, &settings.minutes}, {&options.split, &settings.split_minutes}};
    for (const auto& [option, value] : amounts) {
        if (!read_amount(parser.value(*option), MOST_MINUTES, *value))
            return fail(QStringLiteral("--%1 \"%2\": expected a number of minutes, 0 or more.")
                            .arg(option->names().constFirst(), parser.value(*option)));
    }
    double min_free_mb = 0;
    // Bounded by the same 1e6 as the minutes, here meaning MB.
    if (!read_amount(parser.value(options.min_free), MOST_MINUTES, min_free_mb))
        return fail(QStringLiteral("--record-min-free-mb \"%1\": expected a number of MB, 0 or "
                                   "more.")
                        .arg(parser.value(options.min_free)));
    // 2.5 MB becomes 2,500,000 bytes, rounded to a whole byte.
    settings.min_free_bytes = std::llround(min_free_mb * BYTES_PER_MB);

    result.setup = parser.value(options.setup);
    if (result.setup.isEmpty() && result.scope_fields)
        return fail(
            QStringLiteral("--record-fields scope needs --setup <file>: the scope's "
                           "channels come from a set-up."));
    if (result.setup.isEmpty() && settings.mode == RecordingMode::EVENT)
        return fail(
            QStringLiteral("--record-mode event needs --setup <file>: the trigger comes "
                           "from a set-up."));
    return result;
}

// Built exactly as parse builds it, so the help and the accepted options cannot drift apart.
QString HeadlessOptions::help_text() {
    const Options options;
    QCommandLineParser parser;
    options.add_to(parser);
    return parser.helpText();
}
