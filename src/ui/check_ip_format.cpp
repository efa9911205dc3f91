#include "check_ip_format.h"

#include <QRegularExpression>

bool check_ip_format(const QString& text) {
    static const QRegularExpression dotted_quad(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3})")));
    return dotted_quad.match(text).hasMatch();
}
