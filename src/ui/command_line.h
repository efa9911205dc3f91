#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "start_options.h"

// The outcome of reading the command line: either start the window with the options, or print
// the texts and end the program with the exit code (help, version, a malformed command line).
struct CommandLineResult {
    bool start = true;
    StartOptions options;
    int exit_code = 0;
    QString standard_output;
    QString standard_error;
};

// The program's own options on top of Qt's: --help, --version, --connect <ipv4>:<port> and
// --open <folder> (or the folder alone) and --setup <file>, whose file is read whole here: one
// that is refused ends the program with its reason. An option's value is always a value, even
// when it looks like an option; a second folder is refused.
// An option is one QCommandLineOption member, registered in the constructor and read in parse().
class CommandLine {
public:
    static constexpr int EXIT_USAGE = 2;
    static inline const QString PROGRAM_NAME = QStringLiteral("Zemrik Oscilloscope");

    CommandLine();

    // arguments: as QCoreApplication::arguments() gives them, the program first and Qt's own
    // options already taken out. The help text needs the application object; without it, pass
    // with_help_text false.
    CommandLineResult parse(const QStringList& arguments, bool with_help_text = true);

    // Reads "<ipv4>:<port>"; on failure returns nothing and sets error to the reason.
    static std::optional<ConnectTarget> parse_connect(const QString& value, QString& error);

    // The program's arguments as the system gives them, each carried whole by NativePath: a
    // folder whose name is not valid UTF-8 still names that folder.
    static QStringList arguments(int argc, const char* const* argv);
    // The arguments without Qt's own options and their values, as QApplication leaves them.
    static QStringList without_qt_options(const QStringList& arguments);
    // True when the raw arguments, before Qt has taken out its own, end the program with a text
    // (help, version, any refusal): that needs no screen, so it is decided before the platform
    // is chosen.
    static bool ends_before_window(int argc, const char* const* argv);

private:
    QCommandLineParser _parser;
    QCommandLineOption _help;
    QCommandLineOption _version;
    QCommandLineOption _connect;
    QCommandLineOption _open;
    QCommandLineOption _setup;
};
