#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

#include "plot_data.h"

// Word k of record s in block b of a synthetic stream. The time stamp counts records; other words
// mix record and raw index so every field differs and bit 31 is set often.
inline qint32 test_word(int block, int record, int raw) {
    const quint32 s =
        static_cast<quint32>(block) * PlotData::SEGMENT_LENGTH + static_cast<quint32>(record);
    if (raw == 0) return static_cast<qint32>(s);
    quint32 x = s * 2654435761u + static_cast<quint32>(raw) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    return static_cast<qint32>(x ^ (x >> 15));
}

// One block of SEGMENT_LENGTH records of `raw_fields` words, word (s, k) given by `word`.
inline QByteArray make_block(int raw_fields, const std::function<qint32(int, int)>& word) {
    QByteArray bytes(PlotData::SEGMENT_LENGTH * raw_fields * static_cast<int>(sizeof(qint32)),
                     Qt::Uninitialized);
    auto* words = reinterpret_cast<qint32*>(bytes.data());
    for (int s = 0; s < PlotData::SEGMENT_LENGTH; ++s) {
        for (int k = 0; k < raw_fields; ++k) words[s * raw_fields + k] = word(s, k);
    }
    return bytes;
}

inline QByteArray make_test_block(int raw_fields, int block) {
    return make_block(raw_fields, [block](int s, int k) { return test_word(block, s, k); });
}
