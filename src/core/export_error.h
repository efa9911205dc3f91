#pragma once

#include "file_error.h"

// An export that could not create or write its README, folder or files.
class ExportError : public FileError {
public:
    using FileError::FileError;
};
