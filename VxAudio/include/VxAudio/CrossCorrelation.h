#pragma once

#include <cstddef>

namespace audio
{
/** Finds the lag and polarity at which two sample arrays match best, by the normalised
    (Pearson) cross-correlation evaluated at every lag from -maxLag to +maxLag.

    At lag l, b[l + m] is paired with a[m]: a positive lag means b is a delayed by l samples.
    Values of a beyond its length count as 0 (before its mean is removed). The result is the
    lowest lag with the largest absolute correlation; `inverted` tells that the correlation
    there is negative. An empty or constant input (nothing to correlate) gives lag 0, not
    inverted. The work is (2 × maxLag + 1) × nb multiply-adds. */
class CrossCorrelation
{
public:
    CrossCorrelation (const float* a, size_t na, const float* b, size_t nb, unsigned int maxLag);

    int getLag() const noexcept { return lag_; }
    bool isInverted() const noexcept { return inverted_; }

    int lag_ = 0;
    bool inverted_ = false;
};
} // namespace audio
