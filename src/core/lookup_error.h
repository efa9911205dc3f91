#pragma once

#include <QString>
#include <stdexcept>

// A friendly name or field index that the record layout does not know.
class LookupError : public std::runtime_error {
public:
    explicit LookupError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
