// Opens the real oscilloscope window on screen and connects it to a streamer on 127.0.0.1, as a
// user would: the tools that drive the window for pictures start from here.
#pragma once

#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTest>
#include <cstdio>
#include <memory>

#include "form_error.h"
#include "oscilloscope.h"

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
    window->box_port_data->setValue(port);
    QTest::mouseClick(window->button_connect, Qt::LeftButton);
    if (!window->client) return nullptr;
    return window;
}
