// Opens the real oscilloscope window on screen and connects it to a streamer on 127.0.0.1, as a
// user would: the tools that drive the window for pictures start from here. They find the form's
// widgets by object name and reach the tabs and the session through the window's named calls.
#pragma once

#include <QCommandLineParser>
#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "acquisition_session.h"
#include "form_error.h"
#include "form_widget.h"
#include "oscilloscope.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "tree_combo_box.h"

// The window form's widget of this class and object name; throws FormError when missing.
template <typename T>
T* window_widget(const Oscilloscope& window, const char* name) {
    return form_widget<T>(&window, QString::fromLatin1(name));
}

// Clicks the form's push button of this object name.
inline void click_button(const Oscilloscope& window, const char* name) {
    QTest::mouseClick(window_widget<QPushButton>(window, name), Qt::LeftButton);
}

// Null when the form cannot be loaded (the reason goes to standard error), the window is never
// exposed, or the connection fails.
inline std::unique_ptr<Oscilloscope> open_connected_window(const QString& form_dir, int port) {
    std::unique_ptr<Oscilloscope> window;
    try {
        window = std::make_unique<Oscilloscope>(form_dir);
    } catch (const FormError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return nullptr;
    }
    window->resize(1440, 860);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    window_widget<QSpinBox>(*window, "box_port_data")->setValue(port);
    click_button(*window, "button_connect");
    if (!window->client()) return nullptr;
    return window;
}

// The command line of every picture tool: --port and --form-dir, then the tool's own output
// options. Reads it and opens the connected window; null as open_connected_window.
inline std::unique_ptr<Oscilloscope> open_window_from_command_line(
    QCoreApplication& app, QCommandLineParser& parser,
    const std::vector<QCommandLineOption>& outputs) {
    parser.addHelpOption();
    parser.addOption({"port", "Streamer port on 127.0.0.1.", "port"});
    parser.addOption({"form-dir", "Folder of the window form.", "dir"});
    for (const QCommandLineOption& output : outputs) parser.addOption(output);
    parser.process(app);
    return open_connected_window(parser.value("form-dir"), parser.value("port").toInt());
}

// A channel of the scope table as a user sets it: switched on, its field picked, its multiplier
// chosen. False when the field is not in the picker.
inline bool bind_channel(Oscilloscope& window, int ch, const QString& field,
                         const QString& multiplier) {
    QTest::mouseClick(window_widget<QCheckBox>(
                          window, ScopeTable::CHECK_BOX_NAME.arg(ch + 1).toLatin1().constData()),
                      Qt::LeftButton);
    ScopeTable& table = window.scope_tab().table();
    return table.choose_field(ch, field) && table.choose_multiplier(ch, multiplier);
}

// Chooses the scope's display time from its list, as a user would.
inline void choose_display_time(Oscilloscope& window, const QString& seconds) {
    QComboBox* time = window_widget<QComboBox>(window, "combo_box_time_to_show");
    time->setCurrentIndex(time->findText(seconds));
    window.scope_tab().change_time();
}

// Seconds of trajectory captured so far.
inline double captured_seconds(Oscilloscope& window) {
    const AcquisitionSession::Capture capture = window.session().capture();
    return capture.time.isEmpty() ? 0.0 : capture.time.last();
}
