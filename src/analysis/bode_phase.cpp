/*
 * Turns raw phases into what a Bode plot draws: each bin is wrapped first, then each run of at
 * least MIN_RUN_BINS coherent bins gets its unwrapped phases, shifted to start at its wrapped
 * value or near the previous run's end.
 */
#include "bode_phase.h"

#include <algorithm>
#include <cmath>

double wrap_degrees(double degrees) {
    const double wrapped = std::remainder(degrees, 360.0);
    // remainder() gives [−180, 180]; −180 is the same angle as 180.
    return wrapped <= -180.0 ? wrapped + 360.0 : wrapped;
}

std::vector<double> unwrap_degrees(const std::vector<double>& phases) {
    std::vector<double> result(phases);
    double offset = 0;
    for (size_t k = 1; k < phases.size(); ++k) {
        const double jump = phases[k] - phases[k - 1];
        // Each jump rounded to whole turns is taken off: 170 then −170 jumps −340, which rounds to
        // −1 turn, so the offset becomes +360 and the second bin reads 190.
        offset -= 360.0 * std::round(jump / 360.0);
        result[k] = phases[k] + offset;
    }
    return result;
}

BodePhase BodePhase::from(const std::vector<double>& phase_deg, const std::vector<bool>& coherent) {
    const size_t n = phase_deg.size();
    const auto coherent_at = [&](size_t k) { return k < coherent.size() && coherent[k]; };
    BodePhase result;
    result.phase_deg.resize(n);
    result.in_run.assign(n, false);
    for (size_t k = 0; k < n; ++k) result.phase_deg[k] = wrap_degrees(phase_deg[k]);

    bool first_run = true;
    double previous_end = 0;
    for (size_t start = 0; start < n;) {
        size_t end = start;
        while (end < n && coherent_at(end)) ++end;
        if (end - start >= size_t(MIN_RUN_BINS)) {
            const std::vector<double> run =
                unwrap_degrees({phase_deg.begin() + long(start), phase_deg.begin() + long(end)});
            double first = result.phase_deg[start];
            // With previous_end 350 and first 10, round(340/360) is 1, so this run starts at 370.
            if (!first_run) first += 360.0 * std::round((previous_end - first) / 360.0);
            for (size_t k = start; k < end; ++k) {
                result.phase_deg[k] = run[k - start] - run.front() + first;
                result.in_run[k] = true;
            }
            previous_end = result.phase_deg[end - 1];
            first_run = false;
        }
        // When bin start is not coherent, end equals start, so the loop still steps past it.
        start = std::max(end, start + 1);
    }
    return result;
}
