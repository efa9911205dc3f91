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

// The program's own options on top of Qt's: --help, --version and --connect <ipv4>:<port>.
// An option is one QCommandLineOption member, registered in the constructor and read in parse().
class CommandLine {
public:
    static constexpr int EXIT_USAGE = 2;
    static inline const QString PROGRAM_NAME = QStringLiteral("Zemrik Oscilloscope");

    CommandLine();

    // arguments: as QCoreApplication::arguments() gives them, the program first and Qt's own
    // options already taken out.
    CommandLineResult parse(const QStringList& arguments);

    // Reads "<ipv4>:<port>"; on failure returns nothing and sets error to the reason.
    static std::optional<ConnectTarget> parse_connect(const QString& value, QString& error);

    // True when the raw arguments, before Qt has taken out its own, surely end the program
    // with a text (help, version, a malformed --connect): that needs no screen.
    static bool ends_before_window(int argc, const char* const* argv);

private:
    QCommandLineParser _parser;
    QCommandLineOption _help;
    QCommandLineOption _version;
    QCommandLineOption _connect;
    QCommandLineOption _open;
};
