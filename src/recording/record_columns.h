#pragma once

#include <QtGlobal>
#include <vector>

#include "output_streamer_structure.h"

// Splits runs of records (each a whole record of the layout's words) into the series of a set of
// fields, straight into the caller's buffers: whole words by a transpose, bit fields by masking
// their word's column.
class RecordColumns {
public:
    // fields: field indexes, one per destination slot. max_records: the longest run split at once.
    RecordColumns(const OutputStreamerStructure& layout, const std::vector<int>& fields,
                  int max_records);

    int record_words() const { return _record_words; }

    // Writes field `fields[s]` of records 0 .. count-1 to destinations[s][0 .. count-1].
    void split(const qint32* records, int count, qint32* const* destinations);

private:
    struct BitWord {
        int real_index;
        std::vector<int> targets;
        std::vector<quint32> masks;
        std::vector<int> shifts;
    };

    int _record_words;
    int _max_records;
    // Slot of the whole-word field of each raw index, or -1.
    std::vector<int> _whole_slot;
    std::vector<BitWord> _bit_words;
    // One column per raw word that is not written straight to a destination.
    std::vector<qint32> _scratch;
    std::vector<qint32*> _columns;
    std::vector<qint32*> _outputs;
};
