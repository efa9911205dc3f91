/*
 * Pins wrap_degrees and BodePhase::from through tables of cases. wrap_degrees maps into the
 * half-open turn (-180, 180], so -180 comes out as 180 and 190 as -170. BodePhase::from unwraps
 * phase only along runs of at least five coherent bins and leaves every other bin wrapped. A later
 * run starts on whichever turn of its first value lies nearest the previous run's end, and in_run
 * marks the bins that belong to runs.
 */
#include "bode_phase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One-letter names keep the coherence rows aligned under the phase rows.
constexpr bool C = true;   // coherent
constexpr bool N = false;  // not coherent

TEST(WrapDegrees, GivesTheSameAngleInTheHalfOpenTurn) {
    const struct {
        double in, out;
    } cases[] = {{0, 0},      {-0.5, -0.5}, {180, 180}, {-180, 180}, {540, 180},
                 {190, -170}, {-190, 170},  {359, -1},  {-720, 0},   {-179.75, -179.75}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(wrap_degrees(c.in), c.out) << c.in;
}

TEST(BodePhase, UnwrapsOnlyAlongRunsOfCoherentBins) {
    struct Case {
        const char* name;
        std::vector<double> phase;
        std::vector<bool> coherent;
        std::vector<double> expected;
        std::vector<bool> in_run;
    };
    // In the fourth case the run from bin 8 starts at 80, which is 300 above the first run's end
    // at -220, so it is taken a turn down to -280. The lone coherent bin 6 plays no part in this.
    const std::vector<Case> cases = {
        {"one run falls through -180 and on",
         {-90, -150, 150, 90, 30, -30},
         {C, C, C, C, C, C},
         {-90, -150, -210, -270, -330, -390},
         {C, C, C, C, C, C}},
        {"the first run starts in the half-open turn",
         {-180, 170, 160, 150, 140},
         {C, C, C, C, C},
         {180, 170, 160, 150, 140},
         {C, C, C, C, C}},
        {"four coherent bins make no run: all wrapped",
         {-90, -150, 150, 90, 200},
         {C, C, C, C, N},
         {-90, -150, 150, 90, -160},
         {N, N, N, N, N}},
        {"a lone coherent bin a turn off shifts nothing after it",
         {-100, -130, -160, 170, 140, 40, 90, 110, 80, 50, 20, -10, -40},
         {C, C, C, C, C, N, C, N, C, C, C, C, C},
         {-100, -130, -160, -190, -220, 40, 90, 110, -280, -310, -340, -370, -400},
         {C, C, C, C, C, N, N, N, C, C, C, C, C}},
        {"a later run starts within 180 of the previous end",
         {-20, -40, -60, -80, -100, 0, 120, 100, 80, 60, 40},
         {C, C, C, C, C, N, C, C, C, C, C},
         {-20, -40, -60, -80, -100, 0, -240, -260, -280, -300, -320},
         {C, C, C, C, C, N, C, C, C, C, C}},
        {"a later run may also start above the previous end",
         {-170, 170, 150, 130, 110, 0, -80, -60, -40, -20, 0},
         {C, C, C, C, C, N, C, C, C, C, C},
         {-170, -190, -210, -230, -250, 0, -80, -60, -40, -20, 0},
         {C, C, C, C, C, N, C, C, C, C, C}},
        {"a break splits a run into two short ones",
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {C, C, C, C, N, C, C, C, C},
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {N, N, N, N, N, N, N, N, N}},
        {"missing coherence counts as not coherent",
         {-170, 170, 150, 130, 110, 90},
         {C, C, C, C},
         {-170, 170, 150, 130, 110, 90},
         {N, N, N, N, N, N}},
        {"nothing", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const BodePhase result = BodePhase::from(c.phase, c.coherent);
        // ASSERT stops a case whose size is wrong before the loop below reads past the end.
        ASSERT_EQ(result.phase_deg.size(), c.expected.size()) << c.name;
        EXPECT_EQ(result.in_run, c.in_run) << c.name;
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(result.phase_deg[k], c.expected[k], 1e-9) << c.name << " at " << k;
    }
}
}  // namespace
