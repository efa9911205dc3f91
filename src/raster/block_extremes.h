#pragma once

#include <cstdint>
#include <vector>

// The lowest and highest values of a long series in blocks of BLOCK samples, and which of the
// two each block reaches first: the extremes of any run of samples then come from the blocks
// inside it and the few samples at its ends, not from every sample. Made once for a series and
// kept while it stays as it is: a pan or zoom of a long capture draws its pixel columns from it.
class BlockExtremes {
public:
    static constexpr int BLOCK = 64;

    struct Extremes {
        double min = 0, max = 0;
        bool min_first = true;     // the lowest is reached no later than the highest
        bool has_missing = false;  // a value is NaN or infinite; then nothing else is set
    };

    BlockExtremes(const double* y, int size);

    // The extremes of y[begin, end); y is the series the blocks were made of.
    Extremes of(const double* y, int begin, int end) const;
    // The same from every sample of the run, read in vector lanes.
    static Extremes of_samples(const double* y, int begin, int end);

private:
    std::vector<double> _min, _max;
    std::vector<uint8_t> _min_first, _missing;
};
