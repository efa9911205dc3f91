/*
 * Reads one whole chunk's stored bytes with H5Dread_chunk and undoes both filters itself: zlib
 * inflate, then each 32-bit value is rebuilt from its four byte planes. readable checks layout,
 * type, rank, chunk shape and filter order; read then decodes one chunk per call into the caller's
 * array with per-thread buffers, returning false whenever the stored bytes are missing, skipped a
 * filter or do not inflate to exactly the expected size.
 */
#include "stored_chunks.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "hdf5_id.h"

namespace {

// Four bytes per value, hence four byte planes per chunk.
constexpr int VALUE_BYTES = sizeof(qint32);

// The buffers one thread decodes with, kept from chunk to chunk.
struct Buffers {
    // The stream is initialised once per thread and only reset per chunk in inflate_whole.
    Buffers() { inflateInit(&stream); }
    ~Buffers() { inflateEnd(&stream); }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    z_stream stream{};
    std::vector<unsigned char> stored;
    std::vector<unsigned char> shuffled;
};

// thread_local gives each decoding thread its own stream and buffers, so threads share nothing;
// the vectors only grow, to the largest chunk seen so far.
Buffers& buffers() {
    thread_local Buffers kept;
    return kept;
}

// One inflate call over the whole chunk; it counts only if the stream ends and exactly `bytes`
// came out, e.g. 1000 values must give 4000 bytes.
bool inflate_whole(Buffers& b, std::size_t stored_bytes, std::size_t bytes) {
    z_stream& stream = b.stream;
    if (inflateReset(&stream) != Z_OK) return false;
    stream.next_in = b.stored.data();
    stream.avail_in = static_cast<uInt>(stored_bytes);
    stream.next_out = b.shuffled.data();
    stream.avail_out = static_cast<uInt>(bytes);
    return inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == bytes;
}

}  // namespace

bool StoredChunks::readable(hid_t dataset) {
    Hdf5Id dcpl(H5Dget_create_plist(dataset), H5Pclose);
    Hdf5Id type(H5Dget_type(dataset), H5Tclose);
    Hdf5Id space(H5Dget_space(dataset), H5Sclose);
    if (!dcpl.valid() || !type.valid() || !space.valid()) return false;
    if (H5Pget_layout(dcpl.get()) != H5D_CHUNKED || H5Tequal(type.get(), H5T_STD_I32LE) <= 0)
        return false;
    hsize_t chunk[H5S_MAX_RANK] = {};
    hsize_t dims[H5S_MAX_RANK] = {};
    const int rank = H5Sget_simple_extent_dims(space.get(), dims, nullptr);
    // H5Pget_chunk returns the chunk's rank, which must equal the dataset's.
    if (rank < 1 || rank > 2 || H5Pget_chunk(dcpl.get(), H5S_MAX_RANK, chunk) != rank) return false;
    // A chunk must span whole rows so that its values are contiguous and the starting row alone
    // locates it.
    if (rank == 2 && chunk[1] != dims[1]) return false;
    // Exactly shuffle then deflate, the reverse of read's decode order (inflate, then unshuffle).
    if (H5Pget_nfilters(dcpl.get()) != 2) return false;
    auto filter = [&dcpl](unsigned index) {
        unsigned flags = 0;
        std::size_t count = 0;
        char name[64] = {};
        unsigned config = 0;
        return H5Pget_filter2(dcpl.get(), index, &flags, &count, nullptr, sizeof name, name,
                              &config);
    };
    return filter(0) == H5Z_FILTER_SHUFFLE && filter(1) == H5Z_FILTER_DEFLATE;
}

bool StoredChunks::read(hid_t dataset, qint64 first_row, qint64 values, qint32* out) {
    const hsize_t offset[2] = {static_cast<hsize_t>(first_row), 0};
    hsize_t stored_bytes = 0;
    // A storage size of 0 means the chunk was never written.
    if (H5Dget_chunk_storage_size(dataset, offset, &stored_bytes) < 0 || stored_bytes == 0)
        return false;
    Buffers& b = buffers();
    if (b.stored.size() < stored_bytes) b.stored.resize(stored_bytes);
    uint32_t skipped = 0;
    // A nonzero filter mask means a filter was skipped when storing, so the bytes are not shuffled
    // and deflated as decoded here.
    if (H5Dread_chunk(dataset, H5P_DEFAULT, offset, &skipped, b.stored.data()) < 0 || skipped != 0)
        return false;
    const auto count = static_cast<std::size_t>(values);
    const std::size_t bytes = count * VALUE_BYTES;
    if (b.shuffled.size() < bytes) b.shuffled.resize(bytes);
    if (!inflate_whole(b, static_cast<std::size_t>(stored_bytes), bytes)) return false;
    // Byte plane p holds byte p (little-endian) of every value in turn.
    const unsigned char* planes = b.shuffled.data();
    // Byte p of value i sits at planes[p * count + i]; with count 3, value 1 is built from bytes
    // 1, 4, 7 and 10.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<qint32>(static_cast<quint32>(planes[i]) |
                                     static_cast<quint32>(planes[count + i]) << 8 |
                                     static_cast<quint32>(planes[2 * count + i]) << 16 |
                                     static_cast<quint32>(planes[3 * count + i]) << 24);
    return true;
}
