#pragma once

#include <QString>
#include <stdexcept>

// An export that could not create or write its README, folder or files.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
