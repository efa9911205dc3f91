#include "headless_setup.h"

std::optional<HeadlessSetup> HeadlessSetup::read(const QString& path, QString& error) {
    error = QStringLiteral("--setup \"%1\": this build cannot read set-up files yet.").arg(path);
    return std::nullopt;
}
