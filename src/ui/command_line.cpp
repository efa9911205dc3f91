/*
 * Turns the program's argument list into a CommandLineResult: either the start options for the
 * window, or a text and an exit code that end the program before it starts. The constructor
 * registers five options and one positional folder with the QCommandLineParser member. parse()
 * then checks, in a fixed order, for a parser error, help, version, the folder count, --connect
 * and --setup, and returns at the first check that ends the program. For raw arguments,
 * arguments() decodes them through NativePath and without_qt_options() drops Qt's own options;
 * ends_before_window() chains all three on a fresh CommandLine.
 */
#include "command_line.h"

#include <QRegularExpression>

#include "check_ip_format.h"
#include "native_path.h"
#include "setup_option.h"
#include "version.h"

namespace {

// A refusal: no window, exit code EXIT_USAGE, and the message on standard error followed by a
// pointer to --help.
CommandLineResult usage_error(const QString& message) {
    CommandLineResult result;
    result.start = false;
    result.exit_code = CommandLine::EXIT_USAGE;
    result.standard_error = message + QStringLiteral("\nSee --help for the options.\n");
    return result;
}

// Help or version: no window, the exit code left at its default of 0, and the text on standard
// output.
CommandLineResult text_only(const QString& text) {
    CommandLineResult result;
    result.start = false;
    result.standard_output = text;
    return result;
}

}  // namespace

CommandLine::CommandLine()
    : _help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
            QStringLiteral("Displays this help.")),
      _version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Displays version information.")),
      _connect(QStringLiteral("connect"),
               QStringLiteral("Fill in the controller's address and port and connect once the "
                              "window is up, e.g. --connect 192.168.1.10:50602."),
               QStringLiteral("ipv4:port")),
      _open(QStringLiteral("open"),
            QStringLiteral("Open a saved export folder, or a recording (.h5 file) in the "
                           "recording viewer, once the window is up (the same as giving it as "
                           "the one argument)."),
            QStringLiteral("folder|file.h5")),
      _setup(SetupOption::NAME, SetupOption::DESCRIPTION, SetupOption::VALUE_NAME) {
    // The description heads the help text that parse() returns for --help.
    _parser.setApplicationDescription(
        PROGRAM_NAME +
        QStringLiteral(
            ": live scope and trajectory view of a multi-axis servo controller's stream."));
    // Qt's own help option would offer --help-all, a list of Qt's options that only its own
    // handling prints.
    _parser.addOptions({_help, _version, _connect, _open, _setup});
    // At most one positional folder is accepted; parse() refuses a second one, and also refuses
    // one given together with --open.
    _parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("A saved export folder or recording to open, as --open."),
        QStringLiteral("[folder|file.h5]"));
}

CommandLineResult CommandLine::parse(const QStringList& arguments, bool with_help_text) {
    // A parse failure, such as an unknown option or a missing value, ends the program with the
    // parser's own message.
    if (!_parser.parse(arguments)) return usage_error(_parser.errorText());
    // The help text names the program as the application has it: without one, it is left out.
    if (_parser.isSet(_help)) return text_only(with_help_text ? _parser.helpText() : QString());
    if (_parser.isSet(_version))
        return text_only(PROGRAM_NAME + QLatin1Char(' ') + Version::full() + QLatin1Char('\n'));
    const QStringList folders = _parser.positionalArguments();
    // values() keeps every occurrence, so --open given twice shows up as two entries; only the
    // first two are quoted in the refusal.
    const QStringList opened = _parser.values(_open);
    if (opened.size() > 1)
        return usage_error(
            QStringLiteral("--open given twice (\"%1\" and \"%2\"): one folder opens at a time.")
                .arg(opened[0], opened[1]));
    // Examples: "prog a b" is refused naming b, the last argument, and "prog --open a b" is
    // refused naming b as well.
    if (folders.size() > 1 || (folders.size() == 1 && _parser.isSet(_open)))
        return usage_error(QStringLiteral("Unexpected argument \"%1\": one folder opens at a time.")
                               .arg(folders.constLast()));

    CommandLineResult result;
    // This takes --open's value, or else the single positional, or else an empty string, since
    // QStringList::value returns a default for an index past the end.
    result.options.open_folder = _parser.isSet(_open) ? _parser.value(_open) : folders.value(0);
    if (_parser.isSet(_connect)) {
        QString error;
        // parse_connect sets error only on failure; an empty optional ends the program with that
        // reason.
        result.options.connect = parse_connect(_parser.value(_connect), error);
        if (!result.options.connect) return usage_error(error);
    }
    if (_parser.isSet(_setup)) {
        QString error;
        result.options.setup_file = _parser.value(_setup);
        // The setup file is loaded whole here, before any window exists. A refusal reports the
        // loader's reason as it is, without the --help pointer that usage_error adds.
        result.options.setup = SetupOption::load(result.options.setup_file, error);
        if (!result.options.setup) {
            CommandLineResult refused;
            refused.start = false;
            refused.exit_code = EXIT_USAGE;
            refused.standard_error = error;
            return refused;
        }
    }
    return result;
}

std::optional<ConnectTarget> CommandLine::parse_connect(const QString& value, QString& error) {
    // Every error message begins by quoting the value as it was given.
    const QString quoted = QStringLiteral("--connect \"%1\": ").arg(value);
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon == value.size() - 1) {
        error = quoted + QStringLiteral(
                             "the port is missing; expected <ipv4>:<port>, "
                             "e.g. 192.168.1.10:50602.");
        return std::nullopt;
    }
    ConnectTarget target;
    target.address = value.left(colon);
    // A leading colon leaves an empty address, which fails here like any text that is not a dotted
    // quad.
    if (!check_ip_format(target.address)) {
        error = quoted + QStringLiteral(
                             "\"%1\" is not an IPv4 address (four numbers 0 to 255 joined by "
                             "dots, e.g. 192.168.1.10).")
                             .arg(target.address);
        return std::nullopt;
    }
    // Digits only: no sign, no blanks; at most five keeps the number far from overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString port = value.mid(colon + 1);
    // A port that fails the pattern becomes 0, which the range check below refuses, so "+80" and
    // "123456" both end there. "00080" matches the pattern and gives 80, and "0" is refused by the
    // range.
    target.port = digits.match(port).hasMatch() ? port.toInt() : 0;
    if (target.port < 1 || target.port > 65535) {
        error = quoted +
                QStringLiteral("the port \"%1\" is not a whole number from 1 to 65535.").arg(port);
        return std::nullopt;
    }
    return target;
}

// Walks the list once and keeps the program name, every argument without a leading dash and a bare
// "--". A Qt option is dropped together with its value, and anything else is kept in its place.
QStringList CommandLine::without_qt_options(const QStringList& arguments) {
    // Qt's own options (QGuiApplication's and QApplication's, X11's included), with one dash or
    // two; those of the first list take the next argument as their value unless written
    // "-name=value".
    static const QStringList WITH_VALUE = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "geometry",
                                           "qwindowtitle",    "title",
                                           "qwindowicon",     "icon",
                                           "display",         "session",
                                           "style",           "stylesheet",
                                           "qmljsdebugger"};
    static const QStringList FLAGS = {"reverse", "testability", "widgetcount",
                                      "nograb",  "dograb",      "sync"};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            kept.append(argument);
            continue;
        }
        // One or two leading dashes and any "=value" are stripped, so "--style=fusion" and
        // "-style" both give the name "style".
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool has_value = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (WITH_VALUE.contains(name)) {
            // Without "=", the following argument is the option's value and is skipped as well, so
            // "-style fusion" drops both words.
            if (!has_value) ++i;
        } else if (!FLAGS.contains(name)) {
            kept.append(argument);
        }
    }
    return kept;
}

QStringList CommandLine::arguments(int argc, const char* const* argv) {
    QStringList arguments;
    // Each argv entry goes through NativePath as raw bytes instead of a text codec.
    for (int i = 0; i < argc; ++i) arguments.append(NativePath::from_bytes(QByteArray(argv[i])));
    return arguments;
}

bool CommandLine::ends_before_window(int argc, const char* const* argv) {
    // A throwaway CommandLine parses without the help text, because no application object need
    // exist yet; only whether it would start is used.
    return !CommandLine().parse(without_qt_options(arguments(argc, argv)), false).start;
}
