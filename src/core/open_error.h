#pragma once

#include <QString>
#include <stdexcept>

// A folder that could not be opened as an export: not an export, broken or unreadable files.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
