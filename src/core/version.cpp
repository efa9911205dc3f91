/*
 * Formats the version as its three numbers joined by dots.
 */
#include "version.h"

QString Version::full() {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
}
