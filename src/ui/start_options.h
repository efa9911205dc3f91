#pragma once

#include <QString>
#include <optional>

#include "setup.h"

// Where --connect points: an IPv4 address in dotted-quad form and a TCP port.
struct ConnectTarget {
    QString address;
    int port = 0;
};

// What the command line asks of the window once it is up. Default: today's plain start-up.
struct StartOptions {
    std::optional<ConnectTarget> connect;
    // An export folder to open once the window is up (--open, or the one positional argument).
    QString open_folder;
    // A set-up to load once the window is up (--setup), read whole already, and its file.
    std::optional<Setup> setup;
    QString setup_file;
};
