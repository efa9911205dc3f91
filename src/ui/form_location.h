#pragma once

#include <QString>

// Where the window form and gui/icon.png lie: beside the program (the build tree), or in an
// installed tree's share folder relative to the program, so that a relocated tree works too.
class FormLocation {
public:
    static inline const QString SHARE_DIR = QStringLiteral("../share/zemrik-oscilloscope");

    // The folder that holds the form, for the program in program_dir. Throws FormError naming
    // both places when neither holds it.
    static QString find_form_dir(const QString& program_dir);
};
