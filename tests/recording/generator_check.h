#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "recording_read.h"

// The stand-in's generator as the recordings' reference: blocks as the client hands them over,
// and a sample-by-sample comparison of a recording against it.
namespace GeneratorCheck {

// Blocks `first` .. first+count-1 of the generator's stream (event_period as the stand-in's
// --event-every, in records; 0 none).
std::vector<QByteArray> blocks(int first, int count, std::uint64_t event_period = 0);

// Samples of `file` that differ from the generator at the record their time stamp names, over
// every field the file holds (its time stamps must rise, or every sample counts as differing).
// The first few differences are reported as test failures.
// Only the first `length` samples when it is given.
std::int64_t mismatches(const RecordingRead& file, std::uint64_t event_period = 0,
                        std::int64_t length = -1);

}  // namespace GeneratorCheck
