/*
 * Finds the last --setup value among the raw arguments and loads its file through SetupReader,
 * turning a refusal into one line for standard error. ends_before_window joins the two, so a bad
 * file can be told apart before any window is made.
 */
#include "setup_option.h"

#include "setup_error.h"
#include "setup_reader.h"

std::optional<Setup> SetupOption::load(const QString& path, QString& error) {
    try {
        return SetupReader::read_file(path);
    } catch (const SetupError& refused) {
        error = QStringLiteral("--%1 \"%2\": %3\n").arg(NAME, path, refused.english());
        return std::nullopt;
    }
}

std::optional<QString> SetupOption::raw_value(int argc, const char* const* argv) {
    const QString option = QStringLiteral("--") + NAME;
    std::optional<QString> value;
    // The scan starts at 1 to skip the program name, and a later --setup replaces an earlier one:
    // "--setup a.json --setup=b.json" gives "b.json". A bare --setup takes the next argument as
    // its file.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == option)
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString();
        else if (argument.startsWith(option + QLatin1Char('=')))
            value = argument.mid(option.size() + 1);
    }
    return value;
}

bool SetupOption::ends_before_window(int argc, const char* const* argv) {
    const std::optional<QString> path = raw_value(argc, argv);
    if (!path) return false;
    QString error;
    // An empty path means --setup had no file; the reason written into `error` is not used here.
    return path->isEmpty() || !load(*path, error);
}
