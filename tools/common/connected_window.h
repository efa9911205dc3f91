// Opens the real oscilloscope window on screen and connects it to a streamer on 127.0.0.1, as a
// user would: the tools that drive the window for pictures start from here.
#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "plot_data.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "tree_combo_box.h"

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
    form_widget<QSpinBox>(window.get(), QStringLiteral("box_port_data"))->setValue(port);
    QTest::mouseClick(form_widget<QPushButton>(window.get(), QStringLiteral("button_connect")),
                      Qt::LeftButton);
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
    ScopeTable& table = window.scope_tab().table();
    QTest::mouseClick(table.check_box_ch[ch], Qt::LeftButton);
    if (!table.source_choice_ch[ch]->select_item(field)) return false;
    window.scope_tab().register_channel(ch);
    QComboBox* box = table.multiply_ch[ch];
    box->setCurrentIndex(box->findText(multiplier));
    window.scope_tab().change_multiply_coef(ch);
    return true;
}

// Seconds of trajectory captured so far.
inline double captured_seconds(Oscilloscope& window) {
    const QVector<double> time = window.session().capture().time;
    return time.isEmpty() ? 0.0 : time.last();
}
