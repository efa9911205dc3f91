#pragma once

#include <vector>

// The phase of a measured response as a Bode plot shows it. A phase is only worth unwrapping
// where the estimate is good over a stretch of bins: a lone bin that passes the coherence test
// by chance, with its phase off by a turn, would otherwise shift every bin after it by 360°.
// So the phase is unwrapped only along runs of at least MIN_RUN_BINS consecutive coherent
// bins; each run after the first starts within 180° of where the previous run ended (the first
// starts in (−180°, 180°]); every other bin keeps its phase wrapped into (−180°, 180°].
struct BodePhase {
    static constexpr int MIN_RUN_BINS = 5;

    std::vector<double> phase_deg;
    // Whether each bin lies on a run: unwrapped, drawn in full and counted in the plot's range.
    std::vector<bool> in_run;

    // phase_deg and coherent bin by bin over consecutive bins of one frequency grid; a bin
    // missing from the grid is passed as not coherent, so that no run spans it.
    static BodePhase from(const std::vector<double>& phase_deg, const std::vector<bool>& coherent);
};

// The same angle in (−180°, 180°].
double wrap_degrees(double degrees);

// Phases in degrees with every jump of more than 180 between neighbours taken as a full turn.
std::vector<double> unwrap_degrees(const std::vector<double>& phases);
