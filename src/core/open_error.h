#pragma once

#include "file_error.h"

// A folder that could not be opened as an export: not an export, broken, unreadable or too large
// files, or not enough memory to hold them.
class OpenError : public FileError {
public:
    using FileError::FileError;
};
