/*
 * Finds the folder that holds the window form and loads that form into a QMainWindow.
 * find_form_dir tries the program's own folder first, then SHARE_DIR under it, and returns the
 * first one that has the file Oscilloscope::FORM_FILE names. When neither has it, FormError names
 * both paths tried. load_form reads and installs a named form file the same way FormLoader::load
 * does, but sets no icon.
 */
#include "form_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QUiLoader>

#include "form_error.h"
#include "oscilloscope.h"

QString FormLocation::find_form_dir(const QString& program_dir) {
    const QString beside = QDir::cleanPath(program_dir);
    const QString shared = QDir::cleanPath(QDir(program_dir).filePath(SHARE_DIR));
    // The order is fixed: a form beside the program wins over the one in the shared folder.
    for (const QString& dir : {beside, shared})
        if (QFileInfo::exists(QDir(dir).filePath(Oscilloscope::FORM_FILE))) return dir;
    throw FormError(QStringLiteral("Can't find the window form: neither %1 nor %2 exists.")
                        .arg(QDir(beside).filePath(Oscilloscope::FORM_FILE),
                             QDir(shared).filePath(Oscilloscope::FORM_FILE)));
}

void FormLocation::load_form(QMainWindow* window, const QString& form_dir, const QString& file) {
    const QString path = QDir(form_dir).filePath(file);
    QFile form_file(path);
    if (!form_file.open(QIODevice::ReadOnly))
        throw FormError(
            QStringLiteral("Can't read the window form %1: %2").arg(path, form_file.errorString()));
    QUiLoader loader;
    QWidget* form = loader.load(&form_file, window);
    if (!form)
        throw FormError(
            QStringLiteral("Can't load the window form %1: %2").arg(path, loader.errorString()));
    if (auto* form_window = qobject_cast<QMainWindow*>(form)) {
        const QSize size = form_window->size();
        // The central widget is detached before its former owner is deleted, and the form's size
        // is then applied to the window.
        window->setCentralWidget(form_window->takeCentralWidget());
        delete form_window;
        window->resize(size);
    } else {
        window->setCentralWidget(form);
    }
}
