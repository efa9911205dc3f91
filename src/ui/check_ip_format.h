#pragma once

#include <QString>

// True when text is an IPv4 address in dotted-quad form: four numbers 0 to 255 without leading
// zeros, separated by single dots, nothing before or after.
bool check_ip_format(const QString& text);
