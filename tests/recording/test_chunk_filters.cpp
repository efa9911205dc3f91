#include <gtest/gtest.h>
#include <hdf5.h>

#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "chunk_filters.h"
#include "hdf5_id.h"
#include "recording_file.h"

namespace {

struct ChunkCase {
    const char* what;
    std::vector<hsize_t> chunk;  // chunk shape; the last dimension is never extended
    std::size_t count;           // values written, from the chunk's start
    bool noisy;                  // every byte plane varies, or a slow ramp that shuffles into runs
};

void PrintTo(const ChunkCase& c, std::ostream* out) {
    *out << c.what;
}

class ChunkFiltersTest : public ::testing::TestWithParam<ChunkCase> {};

std::vector<qint32> values_for(const ChunkCase& c) {
    std::vector<qint32> values(c.count);
    std::mt19937 random(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = c.noisy ? static_cast<qint32>(random())
                            : static_cast<qint32>(i / 7) - 3000 + static_cast<qint32>(i % 3);
    return values;
}

std::vector<unsigned char> stored_chunk(hid_t dataset, std::uint32_t* mask) {
    const hsize_t origin[2] = {0, 0};
    hsize_t size = 0;
    if (H5Dget_chunk_storage_size(dataset, origin, &size) < 0) return {};
    std::vector<unsigned char> bytes(size);
    if (H5Dread_chunk(dataset, H5P_DEFAULT, origin, mask, bytes.data()) < 0) return {};
    return bytes;
}

// A chunk filtered here is byte for byte the chunk HDF5's own shuffle and deflate store for the
// same values (a part chunk padded with the fill value as HDF5 pads it), and HDF5 reads it back.
TEST_P(ChunkFiltersTest, StoresWhatHdf5sFiltersStore) {
    const ChunkCase c = GetParam();
    const std::vector<qint32> values = values_for(c);
    const int rank = static_cast<int>(c.chunk.size());
    std::vector<hsize_t> extent = c.chunk;
    extent[0] = c.count / (rank > 1 ? c.chunk[1] : 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("chunks.h5")));
    Hdf5Id file(H5Fcreate(path.constData(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);
    ASSERT_TRUE(file.valid());
    Hdf5Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(dcpl.get(), rank, c.chunk.data());
    H5Pset_shuffle(dcpl.get());
    H5Pset_deflate(dcpl.get(), RecordingFile::DEFLATE_LEVEL);
    std::vector<hsize_t> most = extent;
    most[0] = H5S_UNLIMITED;  // as the recording's datasets, which may end inside a chunk
    Hdf5Id space(H5Screate_simple(rank, extent.data(), most.data()), H5Sclose);
    auto dataset = [&](const char* name) {
        return Hdf5Id(H5Dcreate2(file.get(), name, H5T_STD_I32LE, space.get(), H5P_DEFAULT,
                                 dcpl.get(), H5P_DEFAULT),
                      H5Dclose);
    };
    const Hdf5Id by_hdf5 = dataset("by_hdf5");
    const Hdf5Id by_us = dataset("by_us");
    ASSERT_TRUE(by_hdf5.valid() && by_us.valid());
    ASSERT_GE(
        H5Dwrite(by_hdf5.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    std::size_t chunk_values = 1;
    for (hsize_t n : c.chunk) chunk_values *= n;
    ChunkFilters filters(RecordingFile::DEFLATE_LEVEL);
    // A whole chunk of other values through the same filters and buffer first: nothing of it
    // may stay in the next.
    std::vector<unsigned char> out;
    const std::vector<qint32> previous(chunk_values, -1);
    filters.filter(previous.data(), chunk_values, chunk_values, out);
    const std::size_t bytes = filters.filter(values.data(), c.count, chunk_values, out);
    const hsize_t origin[2] = {0, 0};
    ASSERT_GE(H5Dwrite_chunk(by_us.get(), H5P_DEFAULT, 0, origin, bytes, out.data()), 0);

    std::uint32_t hdf5_mask = 99;
    std::uint32_t our_mask = 99;
    const std::vector<unsigned char> expected = stored_chunk(by_hdf5.get(), &hdf5_mask);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(hdf5_mask, 0u);
    EXPECT_EQ(stored_chunk(by_us.get(), &our_mask), expected);
    EXPECT_EQ(our_mask, 0u);

    std::vector<qint32> read(values.size(), 0);
    ASSERT_GE(H5Dread(by_us.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, read.data()),
              0);
    EXPECT_EQ(read, values);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, ChunkFiltersTest,
    ::testing::Values(ChunkCase{"a second of a field",
                                {RecordingFile::CHUNK_RECORDS},
                                RecordingFile::CHUNK_RECORDS,
                                false},
                      ChunkCase{"a second of noise",
                                {RecordingFile::CHUNK_RECORDS},
                                RecordingFile::CHUNK_RECORDS,
                                true},
                      ChunkCase{"the part second written before a stop",
                                {RecordingFile::CHUNK_RECORDS},
                                4999,
                                false},
                      ChunkCase{"overview rows", {16, 2}, 32, true},
                      ChunkCase{"the last overview rows", {4096, 2}, 2 * 1000, false}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
