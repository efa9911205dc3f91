#include <gtest/gtest.h>
#include <hdf5.h>

#include <QTemporaryDir>
#include <vector>

#include "hdf5_id.h"
#include "stored_chunks.h"

namespace {

constexpr hsize_t CHUNK_ROWS = 1000;
// Two whole chunks and part of a third.
constexpr hsize_t ROWS = 2 * CHUNK_ROWS + 345;

enum class Filters { SHUFFLE_DEFLATE, DEFLATE, NONE, DEFLATE_SHUFFLE };

struct StorageCase {
    const char* what;
    Filters filters;
    int width;      // values a row (1: a series, 2: min/max rows)
    hid_t type;     // stored type
    bool readable;  // StoredChunks reads it
};

qint32 value(hsize_t i) {
    // Every byte plane varies, negative values included.
    return static_cast<qint32>(static_cast<quint32>((i * 2654435761u) ^ (i << 7)) - 1000000u);
}

class StoredChunksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _file = Hdf5Id(H5Fcreate(_dir.filePath("chunks.h5").toUtf8().constData(), H5F_ACC_TRUNC,
                                 H5P_DEFAULT, H5P_DEFAULT),
                       H5Fclose);
        ASSERT_TRUE(_file.valid());
    }

    // A dataset of ROWS rows of `width` values, chunked by CHUNK_ROWS rows, written whole.
    Hdf5Id dataset(const char* name, const StorageCase& c, std::vector<qint32>& written) {
        const hsize_t dims[2] = {ROWS, static_cast<hsize_t>(c.width)};
        const hsize_t chunk[2] = {CHUNK_ROWS, static_cast<hsize_t>(c.width)};
        const int rank = c.width == 1 ? 1 : 2;
        const hsize_t most[2] = {H5S_UNLIMITED, static_cast<hsize_t>(c.width)};
        Hdf5Id space(H5Screate_simple(rank, dims, most), H5Sclose);
        Hdf5Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        H5Pset_chunk(dcpl.get(), rank, chunk);
        if (c.filters == Filters::SHUFFLE_DEFLATE) H5Pset_shuffle(dcpl.get());
        if (c.filters != Filters::NONE) H5Pset_deflate(dcpl.get(), 1);
        if (c.filters == Filters::DEFLATE_SHUFFLE) H5Pset_shuffle(dcpl.get());
        Hdf5Id set(H5Dcreate2(_file.get(), name, c.type, space.get(), H5P_DEFAULT, dcpl.get(),
                              H5P_DEFAULT),
                   H5Dclose);
        written.resize(ROWS * static_cast<hsize_t>(c.width));
        for (hsize_t i = 0; i < written.size(); ++i) written[i] = value(i);
        EXPECT_GE(
            H5Dwrite(set.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, written.data()),
            0);
        return set;
    }

    QTemporaryDir _dir;
    Hdf5Id _file;
};

// Only shuffle-then-deflate 32-bit little-endian chunks are read as stored, and they decode to
// the values HDF5 wrote (the last chunk's rows past the end are fill); every other storage is
// left to HDF5.
TEST_F(StoredChunksTest, ReadsOnlyShuffledDeflatedInt32Chunks) {
    const StorageCase cases[] = {
        {"shuffle then deflate", Filters::SHUFFLE_DEFLATE, 1, H5T_STD_I32LE, true},
        {"min and max rows", Filters::SHUFFLE_DEFLATE, 2, H5T_STD_I32LE, true},
        {"deflate alone", Filters::DEFLATE, 1, H5T_STD_I32LE, false},
        {"no filter", Filters::NONE, 1, H5T_STD_I32LE, false},
        {"deflate then shuffle", Filters::DEFLATE_SHUFFLE, 1, H5T_STD_I32LE, false},
        {"big-endian values", Filters::SHUFFLE_DEFLATE, 1, H5T_STD_I32BE, false},
        {"64-bit values", Filters::SHUFFLE_DEFLATE, 1, H5T_STD_I64LE, false},
    };
    for (const StorageCase& c : cases) {
        std::vector<qint32> written;
        const Hdf5Id set = dataset(c.what, c, written);
        EXPECT_EQ(StoredChunks::readable(set.get()), c.readable) << c.what;
        if (!c.readable) continue;
        const auto width = static_cast<hsize_t>(c.width);
        std::vector<qint32> chunk(CHUNK_ROWS * width);
        for (hsize_t first = 0; first < ROWS; first += CHUNK_ROWS) {
            ASSERT_TRUE(StoredChunks::read(set.get(), static_cast<qint64>(first),
                                           static_cast<qint64>(chunk.size()), chunk.data()))
                << c.what << " row " << first;
            for (hsize_t i = 0; i < chunk.size(); ++i) {
                const hsize_t at = first * width + i;
                ASSERT_EQ(chunk[i], at < written.size() ? written[at] : 0)
                    << c.what << " value " << at;
            }
        }
    }
}

// A chunk never written, and stored bytes that do not inflate to a whole chunk, are refused.
TEST_F(StoredChunksTest, RefusesMissingAndBrokenChunks) {
    const StorageCase c{"samples", Filters::SHUFFLE_DEFLATE, 1, H5T_STD_I32LE, true};
    std::vector<qint32> written;
    const Hdf5Id set = dataset("samples", c, written);
    const hsize_t grown[1] = {ROWS + 3 * CHUNK_ROWS};
    ASSERT_GE(H5Dset_extent(set.get(), grown), 0);
    std::vector<qint32> chunk(CHUNK_ROWS);
    EXPECT_FALSE(StoredChunks::read(set.get(), 4 * CHUNK_ROWS, CHUNK_ROWS, chunk.data()));

    const hsize_t offset[1] = {CHUNK_ROWS};
    const unsigned char garbage[] = {0x78, 0x01, 0x12, 0x34, 0x56, 0x78, 0x9a};
    ASSERT_GE(H5Dwrite_chunk(set.get(), H5P_DEFAULT, 0, offset, sizeof garbage, garbage), 0);
    EXPECT_FALSE(StoredChunks::read(set.get(), CHUNK_ROWS, CHUNK_ROWS, chunk.data()));
    // A whole chunk asked as half its length does not inflate to exactly that.
    EXPECT_FALSE(StoredChunks::read(set.get(), 0, CHUNK_ROWS / 2, chunk.data()));
    EXPECT_TRUE(StoredChunks::read(set.get(), 0, CHUNK_ROWS, chunk.data()));
}

}  // namespace
