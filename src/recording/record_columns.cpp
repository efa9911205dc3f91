/*
 * Splits runs of records into per-field series with one transpose plus masking. The constructor
 * sorts each requested field into one of two kinds. A whole raw word gets its destination as that
 * word's column. A bit field is grouped with the others in its word into one BitWord. Every raw
 * word gets a scratch column of max_records values to fall back on. split re-points the columns,
 * transposes, then extracts each BitWord's fields from its word's column.
 */
#include "record_columns.h"

#include <algorithm>

#include "block_columns.h"
#include "field_value.h"

RecordColumns::RecordColumns(const OutputStreamerStructure& layout, const std::vector<int>& fields,
                             int max_records)
    : _record_words(static_cast<int>(layout.structure.size())),
      _max_records(max_records),
      _whole_slot(static_cast<size_t>(_record_words), -1),
      _scratch(static_cast<size_t>(_record_words) * static_cast<size_t>(max_records)),
      _columns(static_cast<size_t>(_record_words)) {
    for (size_t slot = 0; slot < fields.size(); ++slot) {
        // A null mask means the field is the whole raw word real_index.
        const auto [mask, real_index] = layout.get_mask_by_index(fields[slot]);
        if (!mask) {
            _whole_slot[static_cast<size_t>(real_index)] = static_cast<int>(slot);
            continue;
        }
        // Bit fields that share a raw word are grouped, so that word's column is masked for all of
        // them in one extract_bits call.
        auto word = std::find_if(_bit_words.begin(), _bit_words.end(),
                                 [&](const BitWord& w) { return w.real_index == real_index; });
        if (word == _bit_words.end())
            word = _bit_words.insert(_bit_words.end(), BitWord{real_index, {}, {}, {}});
        word->targets.push_back(static_cast<int>(slot));
        word->masks.push_back(*mask);
        word->shifts.push_back(mask_shift(mask));
    }
    // Every column starts on scratch; split re-points them on each call.
    for (int r = 0; r < _record_words; ++r)
        _columns[static_cast<size_t>(r)] =
            _scratch.data() + static_cast<size_t>(r) * static_cast<size_t>(max_records);
    // Reserved so that filling _outputs in split does not allocate.
    _outputs.reserve(fields.size());
}

void RecordColumns::split(const qint32* records, int count, qint32* const* destinations) {
    // More than max_records would run past each scratch column.
    Q_ASSERT(count <= _max_records);
    for (int r = 0; r < _record_words; ++r) {
        // Re-pointed on every call because the destinations may change: a whole-word field is
        // transposed straight into the caller's buffer, and any other word goes to scratch.
        const int slot = _whole_slot[static_cast<size_t>(r)];
        _columns[static_cast<size_t>(r)] =
            slot >= 0
                ? destinations[slot]
                : _scratch.data() + static_cast<size_t>(r) * static_cast<size_t>(_max_records);
    }
    BlockColumns::transpose(records, _record_words, count, _columns.data());
    // Runs after the transpose and reads the word's column wherever it went: scratch, or a
    // destination when the whole word is recorded as well.
    for (const BitWord& word : _bit_words) {
        _outputs.clear();
        for (int slot : word.targets) _outputs.push_back(destinations[slot]);
        BlockColumns::extract_bits(_columns[static_cast<size_t>(word.real_index)], count,
                                   static_cast<int>(word.targets.size()), word.masks.data(),
                                   word.shifts.data(), _outputs.data());
    }
}
