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
