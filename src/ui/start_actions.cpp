/*
 * Carries out the start options in a fixed order: restore last.json, apply a --setup, connect,
 * then open a folder once the event loop runs.
 */
#include "start_actions.h"

#include <QTabWidget>
#include <QTimer>

#include "form_widget.h"
#include "oscilloscope.h"
#include "recording_viewer.h"
#include "setup_controller.h"

void StartActions::run(Oscilloscope& window, const StartOptions& options) {
    // The set-ups first, last.json before --setup, so that --open and --connect have the last word.
    window.setup_controller().restore_at_start();
    if (options.setup) window.setup_controller().apply_loaded(*options.setup, options.setup_file);
    if (options.connect) window.connect_to(options.connect->address, options.connect->port);
    if (!options.open_folder.isEmpty()) {
        const QString folder = options.open_folder;
        // A zero timeout runs after the event loop starts, and the window as context drops the
        // call if the window is gone first.
        QTimer::singleShot(0, &window, [&window, folder] {
            // A folder that is not a recording goes to the data opening. A recording switches to
            // the recorder tab and opens in the viewer.
            if (!RecordingViewer::is_recording(folder)) return window.start_open_data(folder);
            form_widget<QTabWidget>(&window, QStringLiteral("tab_widget"))
                ->setCurrentWidget(form_widget<QWidget>(&window, QStringLiteral("tab_recorder")));
            window.recording_viewer().open(folder);
        });
    }
}
