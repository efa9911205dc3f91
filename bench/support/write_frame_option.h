#pragma once

#include <cstring>

// The FILE of a --write-frame=FILE argument, or null: benchmarks compared with a NumPy baseline
// write their input there (and exit) for the baseline to compute the same.
inline const char* write_frame_option(int argc, char** argv) {
    static const char PREFIX[] = "--write-frame=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], PREFIX, sizeof PREFIX - 1) == 0)
            return argv[i] + sizeof PREFIX - 1;
    return nullptr;
}
