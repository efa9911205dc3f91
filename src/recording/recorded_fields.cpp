/*
 * Chooses the recorded fields and their names. With `all`, every field is taken in fields_map
 * order. Otherwise the chosen ones are taken with the time stamp, sorted, stripped of repeats and
 * checked against the layout. Each slot then gets the field's name and its export file name
 * without the suffix.
 */
#include "recorded_fields.h"

#include <algorithm>

#include "export_writer.h"

namespace {
const QString TIMESTAMP_KEY = QStringLiteral("timestamp");
const QString DAT_SUFFIX = QStringLiteral(".dat");
}  // namespace

RecordedFields::RecordedFields(const OutputStreamerStructure& layout, bool all,
                               const std::vector<int>& chosen) {
    if (all) {
        for (const auto& entry : layout.fields_map) _indexes.push_back(entry.second.index);
    } else {
        _indexes = chosen;
        // The time stamp is always added. For example, chosen {7, 2, 7} with the time stamp at 0
        // gives {0, 2, 7}.
        _indexes.push_back(timestamp_index(layout));
        std::sort(_indexes.begin(), _indexes.end());
        _indexes.erase(std::unique(_indexes.begin(), _indexes.end()), _indexes.end());
        // Throws for a field the layout does not have.
        for (int index : _indexes) layout.get_mask_by_index(index);
    }
    for (int index : _indexes) {
        const QString& name = layout.fields_map[static_cast<size_t>(index)].first;
        _friendly.push_back(name);
        QString file = ExportWriter::file_name(name);
        // Drops as many characters from the end as ".dat" has.
        file.chop(DAT_SUFFIX.size());
        _datasets.push_back(file);
    }
}

int RecordedFields::timestamp_index(const OutputStreamerStructure& layout) {
    for (const auto& [name, entry] : layout.fields_map)
        if (entry.field == TIMESTAMP_KEY && !entry.mask) return entry.index;
    // With no whole-word field keyed "timestamp", index 0 is returned.
    return 0;
}
