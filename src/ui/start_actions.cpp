#include "start_actions.h"

#include <QTimer>

#include "oscilloscope.h"

void StartActions::run(Oscilloscope& window, const StartOptions& options) {
    if (options.connect) window.connect_to(options.connect->address, options.connect->port);
    if (!options.open_folder.isEmpty()) {
        const QString folder = options.open_folder;
        QTimer::singleShot(0, &window, [&window, folder] { window.start_open_data(folder); });
    }
}
