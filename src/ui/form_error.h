#pragma once

#include <QString>
#include <stdexcept>

// The window form is missing, unreadable or lacks a widget the window needs.
class FormError : public std::runtime_error {
public:
    explicit FormError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
