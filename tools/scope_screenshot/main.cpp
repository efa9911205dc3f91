// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1, binds a few channels and
// saves a picture of the scope tab once frames are drawn. Used for the README's screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdio>

#include "../common/connected_window.h"
#include "../common/scope_channels.h"
#include "logger.h"
#include "oscilloscope.h"

namespace {

// Fields of one axis and a digital output, scaled to a common range.
const std::vector<ScopeChannel> CHANNELS = {
    {"Электрический угол / Ось 1", "0.01"},
    {"Измеренный ток X / Ось 1", "1"},
    {"Измеренный ток Y / Ось 1", "1"},
    {"DOUT 0", "100"},
};

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser, {{"output", "PNG file to write.", "file", "screenshot_scope.png"}});
    if (!window) return 1;

    if (!bind_scope_channels(*window, CHANNELS)) return 1;

    // A few frames in, every bound channel shows a whole one.
    const int count = static_cast<int>(CHANNELS.size());
    if (!QTest::qWaitFor([&] { return scope_channels_drawn(*window, count); }, 10000)) return 1;
    QTest::qWait(1200);
    if (!window->grab().save(parser.value("output"))) return 1;
    std::printf("%s\n", qPrintable(parser.value("output")));
    window->close();
    return 0;
}
