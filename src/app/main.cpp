#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "form_error.h"
#include "logger.h"
#include "oscilloscope.h"

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption open_option(QStringLiteral("open"),
                                         QStringLiteral("Open an export folder at start-up."),
                                         QStringLiteral("folder"));
    parser.addOption(open_option);
    parser.process(app);
    std::unique_ptr<Oscilloscope> window;
    try {
        window = std::make_unique<Oscilloscope>();
    } catch (const FormError& error) {
        qCCritical(logger()).noquote() << error.what();
        return 1;
    }
    window->show();
    if (parser.isSet(open_option)) window->open_data(parser.value(open_option));
    return app.exec();
}
