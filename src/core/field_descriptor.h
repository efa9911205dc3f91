#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "bit_descriptor.h"

// One raw field (word) of the sample record.
struct FieldDescriptor {
    QString name;
    std::optional<int> axis;
    // Bit number to bit descriptor, ascending; empty unless the word packs digital signals.
    std::vector<std::pair<int, BitDescriptor>> map;

    bool has_map() const { return !map.empty(); }
};

// Key to descriptor, in raw-index order.
using StructureTable = std::vector<std::pair<QString, FieldDescriptor>>;

// A word of the record without a bit map.
inline FieldDescriptor plain_word(const char* name, std::optional<int> axis = std::nullopt) {
    return FieldDescriptor{QString::fromUtf8(name), axis, {}};
}

// Appends the descriptors of one axis's block, keyed "<base key>_<axis>".
inline void append_axis_block(StructureTable& table, const StructureTable& block, int axis) {
    for (const auto& [base_key, descriptor] : block) {
        table.emplace_back(base_key + QLatin1Char('_') + QString::number(axis), descriptor);
    }
}
