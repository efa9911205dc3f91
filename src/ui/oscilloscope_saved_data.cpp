// Saved data in the main window: the controllers of both tabs and opening an export folder.
#include <QTabWidget>

#include "export_reader.h"
#include "logger.h"
#include "open_error.h"
#include "oscilloscope.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"

// Builds one saved-data controller for the scope tab and one for the trajectory tab; open_data
// picks between them by the export's kind or by the current tab.
void Oscilloscope::_init_saved_data() {
    saved_data = std::make_unique<SavedDataScope>(*this);
    saved_data_2d = std::make_unique<SavedDataTrajectory>(*this);
}

// A read failure is reported in the current tab's controller and gives false; a read that succeeds
// switches to the tab of its kind, shows the data there and logs the folder.
bool Oscilloscope::open_data(const QString& folder) {
    ExportReader::Opened opened;
    try {
        opened = ExportReader::read(folder);
    } catch (const OpenError& error) {
        // The scope controller takes the error only when the scope tab is current; any other tab
        // gets it in the trajectory controller.
        SavedDataController& here = tab_widget->currentWidget() == tab_scope
                                        ? static_cast<SavedDataController&>(*saved_data)
                                        : *saved_data_2d;
        here.report_open_error(QString::fromStdString(error.what()));
        return false;
    }
    // Any kind other than Scope goes to the trajectory tab.
    if (opened.kind == ExportReader::Kind::Scope) {
        tab_widget->setCurrentWidget(tab_scope);
        saved_data->show_opened(opened);
        saved_data->report_opened(folder);
    } else {
        // The trajectory tab is looked up by object name; if it is not found, the tab stays as it
        // is but the trajectory controller still shows the data.
        if (auto* tab_2d = findChild<QWidget*>(QStringLiteral("tab_2d")))
            tab_widget->setCurrentWidget(tab_2d);
        saved_data_2d->show_opened(opened);
        saved_data_2d->report_opened(folder);
    }
    qCInfo(logger()).noquote() << QStringLiteral("Opened %1").arg(folder);
    return true;
}
