#pragma once

#include <QtGlobal>
#include <utility>
#include <vector>

#include "recording_reader.h"

// The exact min/max of every sample in each pixel column, read from the overview levels: whole
// rows of the coarsest level that gives at least two rows per column, and, for a row that
// straddles a column's edge, the next finer level or the samples, but only where the row could
// change a column's min or max (its values lie outside what the column's whole rows give).
class RecordingEnvelope {
public:
    // Where the rows and samples come from: one field of a recording.
    class Source {
    public:
        virtual ~Source() = default;
        // Samples of the field (every field read up to the shortest one).
        virtual qint64 samples() const = 0;
        // Rows [first, first + count) of overview level `level` into out, two numbers a row
        // (min, max); level -1: samples [first, first + count), one number each. Row k of level
        // L covers samples kL .. min(kL + L, samples()) - 1.
        virtual void read(int level, qint64 first, qint64 count, qint32* out) const = 0;
        // Samples [first, first + count) will be read: a source may read them ahead at once.
        virtual void read_ahead(qint64 /*first*/, qint64 /*count*/) const {}
    };

    // See RecordingReader::envelope and RecordingReader::level_for.
    static std::vector<EnvelopeColumn> compute(const Source& source, double first, double last,
                                               int columns);
    static int level_for(double samples_per_column);
    static std::pair<double, double> aligned_view(double first, double last, int columns);
};
