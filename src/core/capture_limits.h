#pragma once

#include "plot_2d.h"
#include "plot_data.h"

// How long a trajectory capture and a scope frame can grow: the size check that stops a capture,
// and from it the longest exports this program can show again.
struct CaptureLimits {
    // Thresholds of the size check, in values of the capture's series and its time base together.
    static constexpr int ARRAY_2D_LENGTH_WARN = 10000000;
    static constexpr int ARRAY_2D_LENGTH_ERROR = 20000000;
    // The series the size check counts: the capture's series and its time base.
    static constexpr int COUNTED_SERIES = Plot2D::NUMBER_OF_SERIES + 1;
    // Samples a series holds when the size check stops the capture (2222223).
    static constexpr int STOP_SAMPLES =
        (ARRAY_2D_LENGTH_ERROR + COUNTED_SERIES - 1) / COUNTED_SERIES;
    // The size check reads the length before the blocks still waiting for the parse are in, so a
    // stopped capture may hold this many blocks more; larger than the window's parse backlog and
    // the block handed over with it.
    static constexpr int BLOCKS_PAST_STOP = 64;
    // The longest capture, and so the longest trajectory export, that the program can make.
    static constexpr int LONGEST_CAPTURE_SAMPLES =
        (STOP_SAMPLES / PlotData::SEGMENT_LENGTH + 1 + BLOCKS_PAST_STOP) * PlotData::SEGMENT_LENGTH;

    // The longest display time of the scope tab, in seconds, and the samples a field then holds.
    static constexpr int LONGEST_DISPLAY_TIME_S = 10;
    static constexpr int LONGEST_FRAME_SAMPLES =
        static_cast<int>(LONGEST_DISPLAY_TIME_S / PlotData::TIME_SEGMENT + 0.5) *
        PlotData::SEGMENT_LENGTH;
};

static_assert(CaptureLimits::STOP_SAMPLES == 2222223, "the stop of the size check");
static_assert(CaptureLimits::LONGEST_FRAME_SAMPLES == 200000, "a 10 s frame");
