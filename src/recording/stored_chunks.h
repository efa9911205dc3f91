#pragma once

#include <hdf5.h>

#include <QtGlobal>

// Whole chunks of a dataset of 32-bit little-endian values stored with HDF5's shuffle and deflate
// filters, as the recorder writes them, read as they lie in the file (H5Dread_chunk) and unfiltered
// here: outside the HDF5 library's lock, so that two threads decode at once, and without the
// selections, buffers and conversions of a read through HDF5. Anything else (other filters, a
// chunk never written, bytes that do not decode to a whole chunk) is left to HDF5's own read.
class StoredChunks {
public:
    // Whether `dataset` is stored so: chunked along its first dimension only, each chunk whole
    // rows, shuffle then deflate, 32-bit little-endian signed values.
    static bool readable(hid_t dataset);
    // The chunk starting at row `first_row` of a readable dataset, `values` values (rows times
    // their width), into `out`; false when it cannot be read so (`out` then undefined).
    static bool read(hid_t dataset, qint64 first_row, qint64 values, qint32* out);
};
