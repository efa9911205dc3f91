#pragma once

#include "start_options.h"

class Oscilloscope;

// Carries out the command line's start options on a built window.
class StartActions {
public:
    // Call before the event loop runs: the actions that press buttons wait until the window is
    // up, as a user's would.
    static void run(Oscilloscope& window, const StartOptions& options);
};
