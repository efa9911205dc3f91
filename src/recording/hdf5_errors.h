#pragma once

#include <QString>

#include "recording_failure.h"

// HDF5's error stack turned into the recorder's failures.
namespace Hdf5Errors {

// Stops HDF5 printing its error stacks on the calling thread: the recorder reports failures
// itself, once, with their reason.
void silence();

// The failure of `what` on `path`: the system error number that HDF5's error stack of the calling
// thread names (0 when it names none), and an English message with the stack's innermost text.
RecordingFailure failure(RecordingFailure::Kind kind, const QString& path, const QString& what);

}  // namespace Hdf5Errors
