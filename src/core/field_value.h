#pragma once

#include <QtGlobal>
#include <optional>

// Right shift that brings a field's mask down to bit 0: the lowest set bit, so a group of bits
// yields its whole value. 0 for a whole word.
inline int mask_shift(std::optional<quint32> mask) {
    if (!mask || *mask == 0) return 0;
    return __builtin_ctz(*mask);
}

// Value of a field in one record, from the word at its raw index. Bits are taken on the word's
// unsigned pattern, so bit 31 gives 1, never -1.
inline qint32 field_value(qint32 word, std::optional<quint32> mask) {
    if (!mask) return word;
    return static_cast<qint32>((static_cast<quint32>(word) & *mask) >> mask_shift(mask));
}
