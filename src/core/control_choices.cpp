/*
 * Builds the texts the controls show from ControlChoices' constants, and reads a computed
 * channel's number back from such a text.
 */
#include "control_choices.h"

QString ControlChoices::multiply_text(double value) {
    // Six significant digits in 'g' form: 0.00001 gives "1e-05", 100 gives "100".
    return QString::number(value, 'g', 6);
}

QStringList ControlChoices::capture_series_names() {
    // The order is axis-major: every field with axis 0's name, then every field with axis 1's, and
    // so on.
    QStringList names;
    for (int axis = 0; axis < Plot2D::NUMBER_OF_AXES; ++axis)
        for (const QString& field : Plot2D::FIELDS_NAMES_ARR)
            names.append(field + QLatin1Char(' ') + CAPTURE_AXIS_NAMES.at(axis));
    return names;
}

int ControlChoices::math_number(const QString& text) {
    // Only the text before the first colon is compared, so "M2: a+b" gives 2, while "M5" or "m1"
    // gives 0.
    const int end = text.indexOf(QLatin1Char(':'));
    const QString name = end < 0 ? text : text.left(end);
    for (int n = 1; n <= MATH_ROWS; ++n)
        if (name == math_name(n)) return n;
    return 0;
}
