#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "setup.h"

// The command line's --setup <file>: a set-up loaded once the window is up. A file that cannot
// be loaded ends the program with its reason before any window opens.
class SetupOption {
public:
    static inline const QString NAME = QStringLiteral("setup");
    static inline const QString VALUE_NAME = QStringLiteral("file");
    static inline const QString DESCRIPTION =
        QStringLiteral("Load a saved set-up once the window is up, e.g. --setup setups/axes.json.");

    // The set-up in the file; nothing when it is refused, and `error` the line for standard
    // error.
    static std::optional<Setup> load(const QString& path, QString& error);

    // The file of the last --setup among the raw arguments (argv, the program first); an empty
    // text when --setup ends the list without one; nothing when there is no --setup.
    static std::optional<QString> raw_value(int argc, const char* const* argv);
    // True when the raw arguments hold a --setup whose file is refused (or missing): the program
    // ends with a text, which needs no screen.
    static bool ends_before_window(int argc, const char* const* argv);
};
