#include "form_location.h"

#include <QDir>
#include <QFileInfo>

#include "form_error.h"
#include "form_loader.h"

QString FormLocation::find_form_dir(const QString& program_dir) {
    const QString beside = QDir::cleanPath(program_dir);
    const QString shared = QDir::cleanPath(QDir(program_dir).filePath(SHARE_DIR));
    for (const QString& dir : {beside, shared})
        if (QFileInfo::exists(QDir(dir).filePath(FormLoader::FORM_FILE))) return dir;
    throw FormError(QStringLiteral("Can't find the window form: neither %1 nor %2 exists.")
                        .arg(QDir(beside).filePath(FormLoader::FORM_FILE),
                             QDir(shared).filePath(FormLoader::FORM_FILE)));
}
