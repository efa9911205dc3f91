#include "check_ip_format.h"

#include <QRegularExpression>

bool check_ip_format(const QString& text) {
    // One number from 0 to 255 without leading zeros, then three more after dots.
    static const QString octet =
        QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])");
    static const QRegularExpression dotted_quad(
        QRegularExpression::anchoredPattern(octet + QStringLiteral("(\\.") + octet + "){3}"));
    return dotted_quad.match(text).hasMatch();
}
