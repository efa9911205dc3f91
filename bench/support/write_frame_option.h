#pragma once

#include "option_value.h"

// The FILE of a --write-frame=FILE argument, or null: benchmarks compared with a NumPy baseline
// write their input there (and exit) for the baseline to compute the same.
inline const char* write_frame_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (const char* value = option_value(argv[i], "--write-frame=")) return value;
    return nullptr;
}
