#include <mixer/windows/CustomScaledFader.h>

#include <algorithm>
#include <cmath>

namespace
{
/** Each entry is the double nearest its decimal value (a count of hundredths divided once),
    never a running sum of steps. */
std::vector<double> makeLongFaderScale()
{
    struct Run
    {
        int fromHundredths, toHundredths, stepHundredths;
    };
    std::vector<double> out;
    for (auto run : { Run { -12800, -5000, 600 }, Run { -5000, -4000, 100 }, Run { -4000, -2000, 50 },
                      Run { -2000, -500, 25 }, Run { -500, 600, 20 } })
        for (int v = run.fromHundredths; v <= run.toHundredths; v += run.stepHundredths)
            if (out.empty() || v / 100.0 > out.back())
                out.push_back (v / 100.0);
    return out;
}
} // namespace

const std::vector<double> longFaderScale = makeLongFaderScale();

double CustomScaledFader::proportionOfLengthToValue (double proportion)
{
    if (scale.empty())
        return 0.0;

    const auto last = (double) (scale.size() - 1);
    // Halves go to the even entry.
    const auto index = juce::jlimit (0.0, last, std::nearbyint (last * proportion));
    return scale[(size_t) index];
}

double CustomScaledFader::valueToProportionOfLength (double value)
{
    if (scale.empty())
        return 0.0;

    const auto n = scale.size();
    const auto upper = std::lower_bound (scale.begin(), scale.end(), value);
    size_t index = 0;
    if (upper == scale.end())
        index = n - 1;
    else if (upper != scale.begin())
    {
        const auto above = (size_t) (upper - scale.begin());
        // A tie goes to the lower entry.
        index = *upper - value < value - scale[above - 1] ? above : above - 1;
    }
    return n > 1 ? (double) index / (double) (n - 1) : 0.0;
}
