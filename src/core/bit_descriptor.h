#pragma once

#include <QString>
#include <optional>

// One field packed into a word of the record.
struct BitDescriptor {
    QString name;
    std::optional<QString> group;
    // Number of consecutive bits, from the bit number upward, that form the field.
    std::optional<int> length;
};
