/*
 * Loads the .ui file with QUiLoader, parented to the given window, and installs the result. When
 * the form's top widget is itself a QMainWindow, its central widget is taken over, the emptied
 * form is deleted and its size is kept. Any other widget becomes the central widget as it is. The
 * icon is read from the same folder as the form.
 */
#include "form_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QUiLoader>

#include "form_error.h"
#include "form_location.h"

void FormLoader::load(QMainWindow& window, const QString& form_dir) {
    const QString dir = form_dir.isEmpty()
                            ? FormLocation::find_form_dir(QCoreApplication::applicationDirPath())
                            : form_dir;
    const QString path = QDir(dir).filePath(FORM_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormError(
            QStringLiteral("Can't read the window form %1: %2").arg(path, file.errorString()));
    QUiLoader loader;
    QWidget* form = loader.load(&file, &window);
    if (!form)
        throw FormError(
            QStringLiteral("Can't load the window form %1: %2").arg(path, loader.errorString()));
    if (auto* form_window = qobject_cast<QMainWindow*>(form)) {
        const QSize size = form_window->size();
        // takeCentralWidget detaches the widget before the form is deleted, so it survives in the
        // new window.
        window.setCentralWidget(form_window->takeCentralWidget());
        delete form_window;
        // The size is read before deletion and applied afterwards, so the window opens at the size
        // the form was designed with.
        window.resize(size);
    } else {
        window.setCentralWidget(form);
    }
    window.setWindowIcon(QIcon(QDir(dir).filePath(ICON_FILE)));
}
