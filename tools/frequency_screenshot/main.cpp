// Opens the oscilloscope window, connects it to a streamer on 127.0.0.1 started with --excite,
// captures two seconds of trajectory and saves a picture of the frequency analysis tab showing
// the response of the excited axis (Bode view with coherence). Used for the README's screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "../common/connected_window.h"
#include "logger.h"
#include "oscilloscope.h"
#include "acquisition_session.h"
#include "tree_combo_box.h"

namespace {
// The capture length in samples, two seconds' worth; the wait below compares it with the first
// member of the session's capture_size().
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

    const AcquisitionSession& session = window->session();
    click_button(*window, "button_start_2d");
    const auto captured = [&] { return session.capture_size().first; };
    // Polls for up to 30 s until the capture holds that many samples; on timeout the tool exits
    // with 1 and writes no picture.
    if (!QTest::qWaitFor([&] { return captured() >= CAPTURE_SAMPLES; }, 30000)) return 1;
    click_button(*window, "button_stop_2d");

    // The frequency tab is brought to the front so that the grab below shows it rather than the
    // scope.
    window_widget<QTabWidget>(*window, "tab_widget")
        ->setCurrentWidget(window_widget<QWidget>(*window, "tab_frequency"));
    auto* source = window_widget<QComboBox>(*window, "combo_box_freq_source");
    auto* input = window_widget<TreeComboBox>(*window, "combo_box_freq_input");
    auto* output = window_widget<TreeComboBox>(*window, "combo_box_freq_output");
    auto* mode = window_widget<QComboBox>(*window, "combo_box_freq_mode");
    auto* result = window_widget<QLabel>(*window, "label_freq_result");
    // findText gives -1 when the text is absent, and setCurrentIndex(-1) leaves the combo box with
    // no current item rather than failing.
    source->setCurrentIndex(source->findText(QStringLiteral("Запись 2D")));
    // select_item is false when the label is not in the tree, and the tool then exits with 1.
    if (!input->select_item(QStringLiteral("Скорость REF Y"))) return 1;
    if (!output->select_item(QStringLiteral("Скорость Y"))) return 1;
    mode->setCurrentIndex(mode->findText(QStringLiteral("Частотная характеристика")));
    auto* wrap = window_widget<QCheckBox>(*window, "check_box_freq_wrap");
    // The box follows the --wrap-phase flag both ways, so it is unchecked when the flag is absent.
    wrap->setChecked(parser.isSet("wrap-phase"));
    click_button(*window, "button_freq_compute");
    // Text that starts with "Пик" is taken as the sign that the computation has finished; it gets
    // up to 30 s.
    if (!QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Пик")); }, 30000))
        return 1;
    QTest::qWait(500);
    if (!window->grab().save(parser.value("output"))) return 1;
    // Prints the picture's path, then the result text, each on its own line.
    std::printf("%s\n%s\n", qPrintable(parser.value("output")), qPrintable(result->text()));
    window->close();
    return 0;
}
