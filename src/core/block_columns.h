#pragma once

#include <QtGlobal>

// Pure kernels of the block parse: turning sample-interleaved records into per-field series.
class BlockColumns {
public:
    // Writes word k of each of `records` records (each `record_length` words, one after the other)
    // to columns[k][0 .. records - 1]: the block seen column by column.
    static void transpose(const qint32* block, int record_length, int records,
                          qint32* const* columns);

    // For each field f of one word's series `words` (length `count`):
    // outputs[f][j] = (words[j] AND masks[f]) >> shifts[f], on the unsigned pattern of the word.
    static void extract_bits(const qint32* words, int count, int fields, const quint32* masks,
                             const int* shifts, qint32* const* outputs);
};
