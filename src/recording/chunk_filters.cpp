/*
 * Compresses fixed-size chunks of 32-bit values. Each chunk is first rearranged into four byte
 * planes, then deflated with one zlib stream. The stream is set up once and reset for every chunk.
 * The shuffle buffer and the output buffer only grow, so repeated chunks reuse their memory. A
 * zlib failure becomes a `runtime_error` naming the step and the status.
 */
#include "chunk_filters.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t VALUE_BYTES = sizeof(qint32);
// What zlib's compress2, which HDF5's deflate filter calls, sets up besides the level.
constexpr int WINDOW_BITS = MAX_WBITS;
constexpr int MEMORY_LEVEL = 8;

[[noreturn]] void zlib_failed(const char* what, int status) {
    throw std::runtime_error(std::string("deflate: ") + what + " failed (zlib " +
                             std::to_string(status) + ")");
}

}  // namespace

// The stream lives on the heap and is reused by every `filter` call until the destructor releases
// its state.
ChunkFilters::ChunkFilters(int deflate_level) : _stream(std::make_unique<z_stream>()) {
    const int status = deflateInit2(_stream.get(), deflate_level, Z_DEFLATED, WINDOW_BITS,
                                    MEMORY_LEVEL, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) zlib_failed("setting up", status);
}

ChunkFilters::~ChunkFilters() {
    deflateEnd(_stream.get());
}

void ChunkFilters::_shuffle(const qint32* values, std::size_t count, std::size_t chunk_values) {
    // The buffer grows to the chunk size and never shrinks.
    if (_shuffled.size() < chunk_values * VALUE_BYTES) _shuffled.resize(chunk_values * VALUE_BYTES);
    // Byte plane b holds byte b (little-endian) of every value in turn.
    unsigned char* planes[VALUE_BYTES];
    // Plane b starts at b × `chunk_values`. With 1000 values, plane 1 starts at byte 1000 and
    // plane 3 at byte 3000.
    for (std::size_t b = 0; b < VALUE_BYTES; ++b) planes[b] = _shuffled.data() + b * chunk_values;
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<quint32>(values[i]);
        planes[0][i] = static_cast<unsigned char>(value);
        planes[1][i] = static_cast<unsigned char>(value >> 8);
        planes[2][i] = static_cast<unsigned char>(value >> 16);
        planes[3][i] = static_cast<unsigned char>(value >> 24);
    }
    // A short chunk is padded with zero bytes in every plane, so its compressed form covers a
    // whole chunk.
    if (count < chunk_values)
        for (unsigned char* plane : planes) std::memset(plane + count, 0, chunk_values - count);
}

std::size_t ChunkFilters::filter(const qint32* values, std::size_t count, std::size_t chunk_values,
                                 std::vector<unsigned char>& out) {
    _shuffle(values, count, chunk_values);
    const auto in_bytes = static_cast<uLong>(chunk_values * VALUE_BYTES);
    // `compressBound` is large enough for a single `Z_FINISH` call to finish. Any other result
    // from `deflate` throws.
    if (out.size() < compressBound(in_bytes)) out.resize(compressBound(in_bytes));
    // The reset drops the previous chunk's output but keeps the level and the allocated state.
    int status = deflateReset(_stream.get());
    if (status != Z_OK) zlib_failed("resetting", status);
    _stream->next_in = _shuffled.data();
    _stream->avail_in = static_cast<uInt>(in_bytes);
    _stream->next_out = out.data();
    _stream->avail_out = static_cast<uInt>(out.size());
    status = deflate(_stream.get(), Z_FINISH);
    if (status != Z_STREAM_END) zlib_failed("compressing", status);
    // `total_out` restarts at the reset, so it counts only this chunk's compressed bytes.
    return static_cast<std::size_t>(_stream->total_out);
}
