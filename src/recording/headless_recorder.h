#pragma once

#include <QString>
#include <atomic>

#include "headless_options.h"

// A recording without a window, for a shift run unattended or under systemd: connects to the
// controller (retried as the window reconnects), records until the time limit, SIGINT or
// SIGTERM, and prints one progress line every 10 s on standard error. Needs no display.
class HeadlessRecorder {
public:
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_USAGE = 2;
    static constexpr int EXIT_WRITE = 3;
    static constexpr int PROGRESS_EVERY_MS = 10000;

    // Whether argv asks for it (--record among the arguments).
    static bool requested(int argc, char** argv);
    // Runs it to the end and returns the exit code: 0 after a clean end, 2 for a bad command
    // line, 3 when the folder cannot be made or a file cannot be written.
    static int run(int argc, char** argv);

private:
    explicit HeadlessRecorder(const HeadlessOptions& options) : _options(options) {}
    int _record();

    const HeadlessOptions& _options;
};
