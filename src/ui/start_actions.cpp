#include "start_actions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "oscilloscope.h"

void StartActions::run(Oscilloscope& window, const StartOptions& options) {
    if (options.connect) {
        window.line_ip_address->setText(options.connect->address);
        window.box_port_data->setValue(options.connect->port);
        QTimer::singleShot(0, window.button_connect, &QPushButton::click);
    }
    if (!options.open_folder.isEmpty()) {
        const QString folder = options.open_folder;
        QTimer::singleShot(0, &window, [&window, folder] { window.open_data(folder); });
    }
}
