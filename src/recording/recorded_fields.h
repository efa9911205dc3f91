#pragma once

#include <QString>
#include <vector>

#include "output_streamer_structure.h"

// The fields a recording holds, in field-index order: all of them, or the time stamp and a
// chosen few. Each is stored under its export file name without ".dat".
class RecordedFields {
public:
    // chosen: field indexes, in any order, repeats allowed; ignored when `all`. Throws
    // LookupError for an index the layout does not have.
    RecordedFields(const OutputStreamerStructure& layout, bool all, const std::vector<int>& chosen);

    int count() const { return static_cast<int>(_indexes.size()); }
    // Field index of each slot.
    const std::vector<int>& indexes() const { return _indexes; }
    const QString& friendly_name(int slot) const { return _friendly[static_cast<size_t>(slot)]; }
    // "Позиция_Ось_1" for "Позиция / Ось 1".
    const QString& dataset_name(int slot) const { return _datasets[static_cast<size_t>(slot)]; }

    // Field index of the record's time stamp.
    static int timestamp_index(const OutputStreamerStructure& layout);

private:
    std::vector<int> _indexes;
    std::vector<QString> _friendly;
    std::vector<QString> _datasets;
};
