#pragma once

#include <QString>

// The reason behind a system error number, for the two places that show it: the English text for
// the log (never translated, whatever the locale) and a short Russian text for a window's label.
class SystemReason {
public:
    // The system's own English text, e.g. "No space left on device" for ENOSPC; "Unknown error N"
    // for a number it does not know.
    static QString english(int error);
    // Lower-case Russian text of the common reasons of a failed save, open or receive, e.g. «нет
    // места на диске» for ENOSPC; others give «системная ошибка N», never English.
    static QString russian(int error);
};
