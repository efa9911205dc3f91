#pragma once

#include <QString>
#include <functional>

#include "start_options.h"

class QObject;
class SetupController;

// Carries out the command line's start options on a built window.
class StartActions {
public:
    // What the start options act on: the window's set-ups and two of its calls.
    struct Window {
        // Goes with the window: an action still waiting when it goes is dropped.
        QObject* context;
        SetupController& setups;
        // Puts an address and port in the connection row and presses Connect once the event
        // loop runs.
        std::function<void(const QString& address, int port)> connect_to;
        // Opens an export folder into the tab of its kind.
        std::function<void(const QString& folder)> open;
    };

    // Call before the event loop runs: the actions that press buttons wait until the window is
    // up, as a user's would.
    static void run(const Window& window, const StartOptions& options);
};
