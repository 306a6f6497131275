#pragma once

#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>
#include <VxModel/Parameter.h>

namespace ecosystemgui::preference
{
/** Which kinds of cabinets the cabinet lists show, and the items marked as favourites (group
    "cabinet-search" of the preferences). The cabinet browsers, filters and favourite buttons
    read and change the properties directly and observe the set's change subject.

    The observer functions start unregistered: a connected unit's session registers each with
    the matching filter parameter of its model, so a change made on the unit is remembered. */
class CabinetSearchPreferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "ecosystemgui::preference::CabinetSearchPreferences";
    static constexpr const char* groupName = "cabinet-search";

    CabinetSearchPreferences();

    common::PropertyImpl<bool> showOnlineCabinets_ { true };
    common::PropertyImpl<bool> showComputerCabinets_ { true };
    common::PropertyImpl<bool> showDravonCabinets_ { true };
    common::PropertyImpl<bool> showGuitarCabinets_ { true };
    common::PropertyImpl<bool> showBassCabinets_ { true };
    common::PropertyImpl<bool> showUserIRs_ { true };
    common::PropertyImpl<bool> showFavoritesOnly_ { false };
    common::PropertyImpl<common::StringUnorderedSet> favoriteCabinets_;

    using ParameterObserver = common::ObserverFunction<model::ParameterValueChangedEvent>;

    ParameterObserver onlineObserver_;
    ParameterObserver computerObserver_;
    ParameterObserver dravonObserver_;
    ParameterObserver guitarObserver_;
    ParameterObserver bassObserver_;
    ParameterObserver userIRsObserver_;
    ParameterObserver favoritesOnlyObserver_;

private:
    /** Sets the property from whether the changed integer parameter is non-zero; events of
        parameters of other value types change nothing. */
    static ParameterObserver::Function makeBoolSetter (common::PropertyImpl<bool>& property);
};
} // namespace ecosystemgui::preference
