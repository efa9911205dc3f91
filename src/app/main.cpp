#include <QApplication>
#include <cstdio>
#include <memory>

#include "command_line.h"
#include "form_error.h"
#include "headless_recorder.h"
#include "logger.h"
#include "oscilloscope.h"

int main(int argc, char** argv) {
    setup_logging();
    // A recording without a window needs no screen: it runs before any GUI is made.
    if (HeadlessRecorder::requested(argc, argv)) return HeadlessRecorder::run(argc, argv);
    // Help, version and every refusal of the command line end in a text only: they need no
    // screen, also where none is at hand, so they are decided before the platform is chosen.
    if (CommandLine::ends_before_window(argc, argv) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    // What QApplication left of argv (its own options taken out), with every byte of a path kept.
    const CommandLineResult command_line =
        CommandLine().parse(CommandLine::without_qt_options(CommandLine::arguments(argc, argv)));
    if (!command_line.start) {
        std::fputs(command_line.standard_output.toLocal8Bit().constData(), stdout);
        std::fputs(command_line.standard_error.toLocal8Bit().constData(), stderr);
        return command_line.exit_code;
    }
    std::unique_ptr<Oscilloscope> window;
    try {
        window = std::make_unique<Oscilloscope>();
    } catch (const FormError& error) {
        qCCritical(logger()).noquote() << error.what();
        return 1;
    }
    window->start(command_line.options);
    window->show();
    return app.exec();
}
