// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1 started with --excite,
// captures two seconds of trajectory and saves a picture of the frequency analysis tab showing
// the response of the excited axis (Bode view with coherence). Used for the README's screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "../../tests/support/window_form.h"
#include "../common/connected_window.h"
#include "acquisition_session.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_tab.h"
#include "trajectory_tab.h"
#include "canvas_2d.h"
#include "logger.h"
#include "oscilloscope.h"
#include "plot_data.h"
#include "scope_canvas.h"
#include "tree_combo_box.h"

namespace {
constexpr int CAPTURE_SAMPLES = 2 * 20000;
}

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const std::unique_ptr<Oscilloscope> window = open_window_from_command_line(
        app, parser,
        {{"output", "PNG file of the tab.", "file", "screenshot_frequency.png"},
         {"wrap-phase", "Show the phase of every bin wrapped into (-180, 180]."}});
    if (!window) return 1;

    PlotData& data = window->session();
    QTest::mouseClick(WindowForm(*window).button_start_2d, Qt::LeftButton);
    const auto captured = [&] {
        QMutexLocker locker(&data.mutex);
        return data.plot_2d.data_2d[0].size();
    };
    if (!QTest::qWaitFor([&] { return captured() >= CAPTURE_SAMPLES; }, 30000)) return 1;
    QTest::mouseClick(WindowForm(*window).button_stop_2d, Qt::LeftButton);

    WindowForm(*window).tab_widget->setCurrentWidget(window->findChild<QWidget*>("tab_frequency"));
    auto* source = window->findChild<QComboBox*>("combo_box_freq_source");
    auto* input = window->findChild<TreeComboBox*>("combo_box_freq_input");
    auto* output = window->findChild<TreeComboBox*>("combo_box_freq_output");
    auto* mode = window->findChild<QComboBox*>("combo_box_freq_mode");
    auto* result = window->findChild<QLabel*>("label_freq_result");
    if (!source || !input || !output || !mode || !result) return 1;
    source->setCurrentIndex(source->findText(QStringLiteral("Запись 2D")));
    if (!input->select_item(QStringLiteral("Скорость REF Y"))) return 1;
    if (!output->select_item(QStringLiteral("Скорость Y"))) return 1;
    mode->setCurrentIndex(mode->findText(QStringLiteral("Частотная характеристика")));
    auto* wrap = window->findChild<QCheckBox*>("check_box_freq_wrap");
    if (!wrap) return 1;
    wrap->setChecked(parser.isSet("wrap-phase"));
    QTest::mouseClick(window->findChild<QPushButton*>("button_freq_compute"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Пик")); }, 30000))
        return 1;
    QTest::qWait(500);
    if (!window->grab().save(parser.value("output"))) return 1;
    std::printf("%s\n%s\n", qPrintable(parser.value("output")), qPrintable(result->text()));
    window->close();
    return 0;
}
