// Opens the oscilloscope window against a streamer that makes events (--event-every), sets the
// trigger to wait for the event input and saves a picture of a triggered step response of axis 1.
// Used for the README's trigger screenshot.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <cstdio>

#include "../common/connected_window.h"
#include "../common/scope_channels.h"
#include "logger.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "tree_combo_box.h"

namespace {

// Reference and actual position of the stepping axis, its velocity and the event input.
const std::vector<ScopeChannel> CHANNELS = {
    {"Позиция REF / Ось 1", "0.01"},
    {"Позиция / Ось 1", "0.01"},
    {"Скорость / Ось 1", "0.0001"},
    {"DIN 1 / Модуль 1", "100"},
};

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser, {{"output", "PNG file to write.", "file", "screenshot_trigger.png"}});
    if (!window) return 1;
    window->resize(1440, 1000);

    if (!bind_scope_channels(*window, CHANNELS)) return 1;
    choose_display_time(*window, QStringLiteral("0.1"));

    // Normal mode on the rising event input, 20 % of history.
    auto* source = window_widget<TreeComboBox>(*window, "combo_box_trigger_source");
    if (!source->select_item(QStringLiteral("DIN 1 / Модуль 1"))) return 1;
    emit source->activated(source->currentIndex());
    window_widget<QSpinBox>(*window, "spin_box_trigger_level")->setValue(1);
    auto* mode = window_widget<QComboBox>(*window, "combo_box_trigger_mode");
    mode->setCurrentIndex(mode->findText("Ждущий"));

    const auto triggered = [&] {
        return window->scope_tab().canvas().origin_record() >= 0 &&
               scope_channels_drawn(*window, static_cast<int>(CHANNELS.size()));
    };
    if (!QTest::qWaitFor(triggered, 15000)) return 1;
    QTest::qWait(300);
    if (!window->grab().save(parser.value("output"))) return 1;
    std::printf("%s\n", qPrintable(parser.value("output")));
    window->close();
    return 0;
}
