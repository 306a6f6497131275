/*
 * The constructor does the whole search: it takes each input's mean and spread once, then slides b
 * across a, and the getters just read back the winning lag and sign.
 */
#include <VxAudio/CrossCorrelation.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace audio
{
CrossCorrelation::CrossCorrelation (const float* a, size_t na, const float* b, size_t nb, unsigned int maxLag)
{
    if (na == 0 || nb == 0 || a == nullptr || b == nullptr)
        return;

    double meanA = 0.0;
    for (size_t i = 0; i < na; ++i)
        meanA += a[i];
    meanA /= (double) na;

    double meanB = 0.0;
    for (size_t i = 0; i < nb; ++i)
        meanB += b[i];
    meanB /= (double) nb;

    double varianceA = 0.0;
    for (size_t i = 0; i < na; ++i)
        varianceA += (a[i] - meanA) * (a[i] - meanA);

    double varianceB = 0.0;
    for (size_t i = 0; i < nb; ++i)
        varianceB += (b[i] - meanB) * (b[i] - meanB);

    // Whole-array variances scale every lag alike, so a short overlap is not boosted.
    const double denominator = std::sqrt (varianceA * varianceB);
    // A constant input has nothing to align; every ratio would be 0 / 0.
    if (! (denominator > 0.0))
        return;

    const auto count = (std::int64_t) nb;
    double best = 0.0;
    // Widened before negation, since negating the unsigned maxLag would wrap.
    for (std::int64_t lag = -(std::int64_t) maxLag; lag <= (std::int64_t) maxLag; ++lag)
    {
        // These bounds keep lag + m inside b: with nb = 5 and lag = -2, m runs 2 to 4 and reads
        // b[0] to b[2].
        const std::int64_t first = std::max<std::int64_t> (0, -lag);
        const std::int64_t end = std::min<std::int64_t> (count, count - lag);
        double sum = 0.0;
        for (std::int64_t m = first; m < end; ++m)
        {
            const double valueA = (size_t) m < na ? (double) a[m] : 0.0;
            sum += (b[lag + m] - meanB) * (valueA - meanA);
        }

        const double r = sum / denominator;
        // Strictly greater, so a tie keeps the earlier lag.
        if (std::abs (r) > best)
        {
            best = std::abs (r);
            lag_ = (int) lag;
            inverted_ = r < 0.0;
        }
    }
}
} // namespace audio
