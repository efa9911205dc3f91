#pragma once

#include <QString>

class QMainWindow;

// Puts the window form, loaded at run time from its .ui file, into the main window: the form's
// central widget becomes the window's, at the form's size, with the program's icon beside it.
class FormLoader {
public:
    static inline const QString FORM_FILE = QStringLiteral("oscilloscope_window.ui");
    static inline const QString ICON_FILE = QStringLiteral("gui/icon.png");

    // form_dir: folder of the form and of gui/icon.png; empty means where FormLocation finds it.
    // Throws FormError when the form cannot be loaded.
    static void load(QMainWindow& window, const QString& form_dir);
};
