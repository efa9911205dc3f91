#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "recording_settings.h"

// The command line of a recording without a window:
//   --record <folder> --connect <ipv4>:<port> [--record-fields all|scope]
//   [--record-mode continuous|event] [--record-minutes N] [--record-split-minutes N]
//   [--setup <file>] [--record-min-free-mb N]
// "scope" fields and event mode take the set-up's channels and trigger, so they need --setup.
struct HeadlessOptions {
    static inline const QString RECORD = QStringLiteral("--record");

    RecordingSettings settings;
    QString address;
    int port = 0;
    bool scope_fields = false;
    QString setup;
    bool help = false;

    // Whether the raw arguments ask for a recording without a window.
    static bool requested(const QStringList& arguments);
    // Reads the arguments (the program first). Nothing, and the reason in `error`, for a bad
    // command line.
    static std::optional<HeadlessOptions> parse(const QStringList& arguments, QString& error);
    static QString help_text();
};
