#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

// One field of the record: a whole word or a bit (group) of it.
struct FieldMapEntry {
    QString field;
    std::optional<quint32> mask;
    int index = 0;
    int real_index = 0;
};

// Friendly name to entry, in field-index order.
using FieldsMap = std::vector<std::pair<QString, FieldMapEntry>>;
