#pragma once

#include <QObject>
#include <QString>

#include "form_error.h"

// The widget (or layout) of the window form with this class and object name, looked up among the
// children of `form`. Throws FormError naming both when the form has none.
template <typename T>
T* form_widget(const QObject* form, const QString& name) {
    T* found = form->findChild<T*>(name);
    if (!found)
        throw FormError(QStringLiteral("The window form has no %1 named %2.")
                            .arg(QString::fromLatin1(T::staticMetaObject.className()), name));
    return found;
}
