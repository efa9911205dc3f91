#pragma once

#include <QString>

#include "recording_failure.h"

// HDF5's error stack turned into the recorder's failures.
namespace Hdf5Errors {

// Stops HDF5 printing its error stacks on the calling thread: the recorder reports failures
// itself, once, with their reason.
void silence();

// The reason HDF5's error stack of the calling thread gives, and the system error number it
// names (0 when none): the system's text for that number, else the stack's innermost text.
// Clears the stack.
QString reason(int* error_number = nullptr);

// The failure of `what` on `path`: the system error number that HDF5's error stack of the calling
// thread names (0 when it names none), and an English message with the stack's innermost text.
RecordingFailure failure(RecordingFailure::Kind kind, const QString& path, const QString& what);

}  // namespace Hdf5Errors
