#pragma once

#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>

namespace ecosystemgui::preference
{
/** Whether switching play modes asks first: preference group "playing-mode", registered as
    "ecosystemgui::preference::PlayingModePreferences". A user changes a property with set(),
    which marks it defined and tells the set's observers, so the choice is stored with the
    preferences. */
class PlayingModePreferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "ecosystemgui::preference::PlayingModePreferences";
    static constexpr const char* groupName = "playing-mode";

    PlayingModePreferences()
    {
        for (auto& [name, property] : { std::pair<const char*, common::PropertyImpl<bool>*> { "warnWhenSwitchToArcade", &warnWhenSwitchToArcade_ },
                                        std::pair<const char*, common::PropertyImpl<bool>*> { "warnWhenSwitchToSimulationOrUserIR",
                                                                                              &warnWhenSwitchToSimulationOrUserIR_ } })
        {
            registerProperty (name, *property, "bool");
            property->set (true);
        }
    }

    /** Ask before switching to the arcade play mode. */
    common::PropertyImpl<bool> warnWhenSwitchToArcade_ { true };
    /** Ask before switching from arcade to the simulation or user-IR play mode. */
    common::PropertyImpl<bool> warnWhenSwitchToSimulationOrUserIR_ { true };
};
} // namespace ecosystemgui::preference
