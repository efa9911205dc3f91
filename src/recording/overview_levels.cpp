#include "overview_levels.h"

#include <algorithm>

static_assert(OverviewLevels::LENGTHS[0] % OverviewLevels::FAN == 0);

void OverviewLevels::add(const qint32* samples, std::size_t count) {
    constexpr auto RUN = static_cast<std::size_t>(LENGTHS[0]);
    Run& run = _runs[0];
    std::size_t i = 0;
    // Finish a run begun by an earlier call sample by sample, then take whole runs at once.
    while (i < count && run.count > 0) {
        run.take(samples[i], samples[i]);
        ++i;
        if (run.count == static_cast<int>(RUN)) {
            _complete(0, run.min, run.max);
            run.count = 0;
        }
    }
    for (; i + RUN <= count; i += RUN) {
        qint32 low = samples[i];
        qint32 high = samples[i];
        for (std::size_t j = i; j < i + RUN; ++j) {
            low = std::min(low, samples[j]);
            high = std::max(high, samples[j]);
        }
        _complete(0, low, high);
    }
    for (; i < count; ++i) run.take(samples[i], samples[i]);
}

void OverviewLevels::_complete(int level, qint32 min, qint32 max) {
    auto& rows = _rows[static_cast<size_t>(level)];
    rows.push_back(min);
    rows.push_back(max);
    if (level + 1 == LEVELS) return;
    Run& above = _runs[static_cast<size_t>(level + 1)];
    above.take(min, max);
    if (above.count == FAN) {
        above.count = 0;
        _complete(level + 1, above.min, above.max);
    }
}

void OverviewLevels::finish() {
    // The part run of a level is its own part run merged with the part run of the level below.
    Run below;
    for (int level = 0; level < LEVELS; ++level) {
        Run run = _runs[static_cast<size_t>(level)];
        if (level > 0 && below.count > 0) run.take(below.min, below.max);
        if (run.count > 0) {
            auto& rows = _rows[static_cast<size_t>(level)];
            rows.push_back(run.min);
            rows.push_back(run.max);
        }
        below = run;
        _runs[static_cast<size_t>(level)] = Run{};
    }
}
