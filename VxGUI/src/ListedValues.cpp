/*
 * Lists the integers from minimum to maximum, both included, and cuts the list with a logged
 * warning when it would exceed maximumListedValues.
 */
#include <VxGUI/ListedValues.h>

#include <VxCommon/Logger.h>

namespace gui
{
std::vector<int> listedValues (int minimum, int maximum, const juce::String& what)
{
    std::vector<int> values;
    // The 64-bit counter can step past the largest int, where an int would overflow. A minimum
    // above the maximum gives an empty list.
    for (juce::int64 value = minimum; value <= (juce::int64) maximum; ++value)
    {
        if ((int) values.size() == maximumListedValues)
        {
            common::Logger::instance().log (common::Logger::Warning, what + " spans more than " + juce::String (maximumListedValues)
                                                                         + " values; only the first are listed");
            break;
        }
        values.push_back ((int) value);
    }
    return values;
}
} // namespace gui
