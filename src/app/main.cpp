#include <QApplication>
#include <memory>

#include "form_error.h"
#include "logger.h"
#include "oscilloscope.h"

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    std::unique_ptr<Oscilloscope> window;
    try {
        window = std::make_unique<Oscilloscope>();
    } catch (const FormError& error) {
        qCCritical(logger()).noquote() << error.what();
        return 1;
    }
    window->show();
    return app.exec();
}
