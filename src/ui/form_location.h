#pragma once

#include <QString>

class QMainWindow;

// Where the window form and gui/icon.png lie: beside the program (the build tree), or in an
// installed tree's share folder relative to the program, so that a relocated tree works too.
class FormLocation {
public:
    static inline const QString SHARE_DIR = QStringLiteral("../share/zemrik-oscilloscope");

    // The folder that holds the form, for the program in program_dir. Throws FormError naming
    // both places when neither holds it.
    static QString find_form_dir(const QString& program_dir);
    // Loads the form `file` of `form_dir` into `window`: its central widget, at the form's size.
    // Throws FormError when it cannot be read or loaded.
    static void load_form(QMainWindow* window, const QString& form_dir, const QString& file);
};
