#pragma once

#include <QString>
#include <stdexcept>

// A set-up that could not be read or written, with the reason in English (what(), for the log
// and the command line) and in Russian (for the window).
class SetupError : public std::runtime_error {
public:
    SetupError(const QString& english, const QString& russian)
        : std::runtime_error(english.toStdString()), _english(english), _russian(russian) {}

    const QString& english() const { return _english; }
    const QString& russian() const { return _russian; }

private:
    QString _english;
    QString _russian;
};
