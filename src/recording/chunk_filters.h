#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

struct z_stream_s;

// HDF5's built-in shuffle and deflate filters, applied here to a whole chunk of 32-bit values so
// that it can go to the file as it is (H5Dwrite_chunk): HDF5's own path would allocate, fill and
// free a chunk buffer, a shuffle buffer and a compressor's state for every chunk. The bytes are
// the ones HDF5's filters make (the shuffle by byte planes, then zlib's compress2 at the same
// level), and its filters read them back. The compressor and the shuffle buffer are kept from
// chunk to chunk.
class ChunkFilters {
public:
    explicit ChunkFilters(int deflate_level);
    ~ChunkFilters();
    ChunkFilters(const ChunkFilters&) = delete;
    ChunkFilters& operator=(const ChunkFilters&) = delete;

    // Filters a chunk of `chunk_values` values whose first `count` are `values` and the rest the
    // fill value 0, as HDF5 stores a chunk only partly written, into `out` (grown when too small,
    // never shrunk, so a buffer kept by the caller is allocated once); returns the bytes made.
    // Throws std::runtime_error when zlib fails. One ChunkFilters serves one thread at a time.
    std::size_t filter(const qint32* values, std::size_t count, std::size_t chunk_values,
                       std::vector<unsigned char>& out);

private:
    void _shuffle(const qint32* values, std::size_t count, std::size_t chunk_values);

    std::unique_ptr<z_stream_s> _stream;
    // Only ever grown: a chunk's bytes are all written before they are read.
    std::vector<unsigned char> _shuffled;
};
