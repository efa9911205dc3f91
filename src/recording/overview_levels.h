#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <vector>

// The min/max overview of one field at every level: row k of level L holds the minimum and the
// maximum of samples kL .. kL+L-1. Each level's runs are FAN runs of the level below, so every
// sample is looked at once. Rows wait here, flattened as min, max, min, max, ..., until the
// caller takes them.
class OverviewLevels {
public:
    static constexpr int FAN = 8;
    static constexpr std::array<int, 5> LENGTHS = {64, 512, 4096, 32768, 262144};
    static constexpr int LEVELS = static_cast<int>(LENGTHS.size());

    // Takes the next `count` samples of the field.
    void add(const qint32* samples, std::size_t count);
    // Ends the field: the last run of each level that is not whole becomes a row too.
    void finish();

    // Rows of a level not yet taken, two numbers a row.
    std::vector<qint32>& rows(int level) { return _rows[static_cast<size_t>(level)]; }
    const std::vector<qint32>& rows(int level) const { return _rows[static_cast<size_t>(level)]; }

private:
    struct Run {
        qint32 min = 0;
        qint32 max = 0;
        int count = 0;  // samples (level 0) or rows of the level below in the run so far
        void take(qint32 low, qint32 high) {
            if (count == 0 || low < min) min = low;
            if (count == 0 || high > max) max = high;
            ++count;
        }
    };

    void _complete(int level, qint32 min, qint32 max);

    std::array<Run, LEVELS> _runs{};
    std::array<std::vector<qint32>, LEVELS> _rows;
};
