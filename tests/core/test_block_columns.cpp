/*
 * Checks the two block kernels against plain scalar results. BlockColumns::transpose turns a
 * record-major block into one column per word. BlockColumns::extract_bits produces one column per
 * mask from a word column and must agree with field_value. The shapes vary the count and length so
 * that every remainder after the vector paths is hit. Each case is written once into columns that
 * start on a 16-word boundary and once into columns one word past it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "block_columns.h"
#include "field_value.h"

namespace {

// Column storage starting on a cache line (as the parse's series do, taking streaming stores)
// or one word past it (plain stores).
class Columns {
public:
    // A line here is 16 qint32 words, i.e. 64 bytes. The stride rounds the length up to whole
    // lines and adds one more, so the one-word offset never runs into the next column. Length 9,
    // for example, gives (9 + 15) / 16 * 16 + 16 = 32.
    Columns(int count, int length, bool aligned) {
        const int line = 16;
        const int stride = (length + line - 1) / line * line + line;
        // One extra line of storage leaves room to move the base up to the next boundary.
        _storage.resize(static_cast<size_t>(count * stride + line));
        qint32* base = _storage.data();
        // Moves the base up by the words missing to a 16-word boundary: a base at word address 5
        // mod 16 skips 11 words, and an aligned base skips none.
        base += (line - (reinterpret_cast<quintptr>(base) / sizeof(qint32)) % line) % line;
        for (int i = 0; i < count; ++i) pointers.push_back(base + i * stride + (aligned ? 0 : 1));
    }
    qint32 at(int column, int j) const { return pointers[static_cast<size_t>(column)][j]; }
    std::vector<qint32*> pointers;

private:
    std::vector<qint32> _storage;
};

// Shapes that exercise the vector paths and every remainder of records and words.
TEST(BlockColumns, TransposeMatchesRecordOrder) {
    // A fixed seed keeps failures reproducible.
    std::mt19937 random(7);
    for (const auto& [record_length, records] : std::vector<std::pair<int, int>>{
             {104, 2000}, {104, 40}, {7, 9}, {13, 5}, {16, 8}, {16, 27}, {3, 1}}) {
        // Record-major input: word k of record s sits at s * record_length + k.
        std::vector<qint32> block(static_cast<size_t>(record_length * records));
        for (qint32& word : block) word = static_cast<qint32>(random());
        for (bool aligned : {true, false}) {
            // One column per word of the record, each as long as the number of records.
            Columns columns(record_length, records, aligned);
            BlockColumns::transpose(block.data(), record_length, records, columns.pointers.data());
            for (int s = 0; s < records; ++s) {
                for (int k = 0; k < record_length; ++k) {
                    ASSERT_EQ(columns.at(k, s), block[static_cast<size_t>(s * record_length + k)])
                        << record_length << "x" << records << (aligned ? " aligned" : "")
                        << " record " << s << " word " << k;
                }
            }
        }
    }
}

TEST(BlockColumns, ExtractBitsFollowsTheValueRule) {
    std::mt19937 random(11);
    // Masks cover a single low bit, bit 16, the sign bit, a three-bit field, the top three bits
    // and the whole word.
    const std::vector<quint32> masks = {1u, 1u << 16, 1u << 31, 0x70u, 0xE0000000u, 0xFFFFFFFFu};
    std::vector<int> shifts;
    // Shifts come from mask_shift and are passed in parallel with the masks, as the kernel
    // expects.
    for (quint32 mask : masks) shifts.push_back(mask_shift(mask));
    for (int count : {2000, 40, 13, 3}) {
        std::vector<qint32> words(static_cast<size_t>(count));
        for (qint32& word : words) word = static_cast<qint32>(random());
        // An all-ones first word gives every mask a field with all its bits set, the sign bit
        // included.
        words[0] = -1;
        for (bool aligned : {true, false}) {
            // One output column per mask, each `count` samples long.
            Columns outputs(static_cast<int>(masks.size()), count, aligned);
            BlockColumns::extract_bits(words.data(), count, static_cast<int>(masks.size()),
                                       masks.data(), shifts.data(), outputs.pointers.data());
            for (size_t f = 0; f < masks.size(); ++f) {
                for (int j = 0; j < count; ++j) {
                    ASSERT_EQ(outputs.at(static_cast<int>(f), j),
                              field_value(words[static_cast<size_t>(j)], masks[f]))
                        << "mask " << masks[f] << " sample " << j << " of " << count;
                }
            }
        }
    }
}

}  // namespace
