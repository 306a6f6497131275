/*
 * Translates equaliser and speaker simulation modes between the numberings of different products,
 * through small tables of pairs. A mode that a table does not list gets that table's fallback.
 */
#include <VxDravonModel/PresetModeConverters.h>

#include <initializer_list>
#include <utility>

namespace dravonmodel
{
namespace
{
using Pairs = std::initializer_list<std::pair<int, int>>;

// The first pair with a matching key wins, so a key should stand once in a table.
int lookUp (Pairs pairs, int from, int fallback)
{
    for (const auto& [key, value] : pairs)
        if (key == from)
            return value;
    return fallback;
}
} // namespace

EqModeConverter::OrvelEqMode EqModeConverter::zelToOrvel (ZelPresetEqMode m) { return lookUp ({ { 0, 1 }, { 2, 2 }, { 3, 4 } }, m, 0); }
EqModeConverter::UnifiedDravonEqMode EqModeConverter::zelToUnified (ZelPresetEqMode m) { return lookUp ({ { 0, 0 }, { 2, 1 }, { 3, 2 } }, m, 0); }
EqModeConverter::Orrinet5PresetEqMode EqModeConverter::zelToOrrinet5 (ZelPresetEqMode m) { return lookUp ({ { 0, 0 }, { 2, 1 }, { 3, 2 } }, m, 0); }
EqModeConverter::UnifiedDravonEqMode EqModeConverter::legacyToUnified (LegacyAndOrvelPresetEqMode m) { return lookUp ({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 } }, m, 0); }
EqModeConverter::Orrinet5PresetEqMode EqModeConverter::legacyToOrrinet5 (LegacyAndOrvelPresetEqMode m) { return lookUp ({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 } }, m, 0); }
// Computed rather than looked up, so there is no fallback: 0 gives 1 and 3 gives 4. The sum is
// done in 64 bits, where the largest int cannot overflow.
EqModeConverter::OrvelEqMode EqModeConverter::legacyToOrvel (LegacyAndOrvelPresetEqMode m) { return (OrvelEqMode) ((juce::int64) m + 1); }
EqModeConverter::OrvelEqMode EqModeConverter::orrinet5ToOrvel (Orrinet5PresetEqMode m) { return lookUp ({ { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 } }, m, 0); }
EqModeConverter::Orrinet5PresetEqMode EqModeConverter::orvelToOrrinet5 (OrvelEqMode m) { return lookUp ({ { 1, 0 }, { 2, 1 }, { 3, 3 }, { 4, 2 }, { 0, 4 } }, m, 0); }

SimuHpModeConverter::PresetMode SimuHpModeConverter::orvelToPreset (juce::int32 m)
{
    // Several modes share one result, so a round trip can change the value: 4 becomes 0, which
    // presetToOrvel() turns into 1.
    return lookUp ({ { 1, 0 }, { 6, 0 }, { 4, 0 }, { 2, 1 }, { 5, 1 }, { 3, 5 }, { 0, 6 } }, m, 6);
}

juce::int32 SimuHpModeConverter::presetToOrvel (PresetMode m)
{
    return lookUp ({ { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 3 } }, m, 0);
}
} // namespace dravonmodel
