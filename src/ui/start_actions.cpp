#include "start_actions.h"

#include <QTimer>

#include "setup_controller.h"

void StartActions::run(const Window& window, const StartOptions& options) {
    // The set-ups first, last.json before --setup, so that --open and --connect have the last word.
    window.setups.restore_at_start();
    if (options.setup) window.setups.apply_loaded(*options.setup, options.setup_file);
    if (options.connect) window.connect_to(options.connect->address, options.connect->port);
    if (!options.open_folder.isEmpty()) {
        const QString folder = options.open_folder;
        QTimer::singleShot(0, window.context, [open = window.open, folder] { open(folder); });
    }
}
