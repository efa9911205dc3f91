#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "block_columns.h"
#include "field_value.h"

namespace {

// Shapes that exercise the vector paths and every remainder of records and words.
TEST(BlockColumns, TransposeMatchesRecordOrder) {
    std::mt19937 random(7);
    for (const auto& [record_length, records] :
         std::vector<std::pair<int, int>>{{104, 2000}, {7, 9}, {13, 5}, {16, 8}, {3, 1}}) {
        std::vector<qint32> block(static_cast<size_t>(record_length * records));
        for (qint32& word : block) word = static_cast<qint32>(random());
        std::vector<std::vector<qint32>> columns(static_cast<size_t>(record_length),
                                                 std::vector<qint32>(static_cast<size_t>(records)));
        std::vector<qint32*> pointers;
        for (auto& column : columns) pointers.push_back(column.data());
        BlockColumns::transpose(block.data(), record_length, records, pointers.data());
        for (int s = 0; s < records; ++s) {
            for (int k = 0; k < record_length; ++k) {
                ASSERT_EQ(columns[static_cast<size_t>(k)][static_cast<size_t>(s)],
                          block[static_cast<size_t>(s * record_length + k)])
                    << record_length << "x" << records << " record " << s << " word " << k;
            }
        }
    }
}

TEST(BlockColumns, ExtractBitsFollowsTheValueRule) {
    std::mt19937 random(11);
    const std::vector<quint32> masks = {1u, 1u << 16, 1u << 31, 0x70u, 0xE0000000u, 0xFFFFFFFFu};
    std::vector<int> shifts;
    for (quint32 mask : masks) shifts.push_back(mask_shift(mask));
    for (int count : {2000, 13, 3}) {
        std::vector<qint32> words(static_cast<size_t>(count));
        for (qint32& word : words) word = static_cast<qint32>(random());
        words[0] = -1;
        std::vector<std::vector<qint32>> outputs(masks.size(), std::vector<qint32>(static_cast<size_t>(count)));
        std::vector<qint32*> pointers;
        for (auto& output : outputs) pointers.push_back(output.data());
        BlockColumns::extract_bits(words.data(), count, static_cast<int>(masks.size()), masks.data(),
                                   shifts.data(), pointers.data());
        for (size_t f = 0; f < masks.size(); ++f) {
            for (int j = 0; j < count; ++j) {
                ASSERT_EQ(outputs[f][static_cast<size_t>(j)],
                          field_value(words[static_cast<size_t>(j)], masks[f]))
                    << "mask " << masks[f] << " sample " << j << " of " << count;
            }
        }
    }
}

}  // namespace
