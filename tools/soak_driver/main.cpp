// Soak driver: the program's window, driven through its controls for a soak run
// (scripts/soak.sh). Not part of the program; built with the tools.
#include <QApplication>
#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>

#include "form_error.h"
#include "logger.h"
#include "oscilloscope.h"
#include "soak_driver.h"

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption form_dir("form-dir", "Folder of the window form.", "dir");
    const QCommandLineOption port("port", "Port of the streamer on 127.0.0.1.", "port");
    // The run lasts 600 s unless --seconds says otherwise.
    const QCommandLineOption seconds("seconds", "Length of the run.", "s", "600");
    const QCommandLineOption report("report", "JSON file of the counts.", "file", "driver.json");
    const QCommandLineOption export_every("export-every", "Seconds between scope exports.", "s",
                                          QString::number(SoakDriver::EXPORT_INTERVAL_S));
    const QCommandLineOption chaos("chaos", "The stream is cut on purpose: frames may jump.");
    parser.addOptions({form_dir, port, seconds, report, export_every, chaos});
    parser.process(app);

    // FormError can come from the window's constructor or from the driver's widget lookups, which
    // throw when the form lacks a named widget.
    try {
        Oscilloscope window(parser.value(form_dir));
        window.show();
        // The export interval is a modulus in the driver's per-second step, so it is kept at least
        // 1; toInt gives 0 for text that is not a number.
        SoakDriver driver(window, parser.value(port).toInt(), parser.value(seconds).toInt(),
                          parser.value(report), std::max(1, parser.value(export_every).toInt()),
                          parser.isSet(chaos));
        // Exit codes are 2 when the connection fails, 1 when the form fails, otherwise whatever
        // the driver's finish passes to QApplication::exit.
        if (!driver.start()) {
            std::fprintf(stderr, "soak driver: cannot connect\n");
            return 2;
        }
        return app.exec();
    } catch (const FormError& error) {
        std::fprintf(stderr, "soak driver: %s\n", error.what());
        return 1;
    }
}
