#pragma once

#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>

namespace ecosystemgui::preference
{
/** Whether saving a preset while a cabinet is only previewed says so first: preference group
    "preset", registered as "ecosystemgui::preference::PresetPreferences". set() marks the
    property defined and tells the set's observers, so the choice is stored with the others. */
class PresetPreferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "ecosystemgui::preference::PresetPreferences";
    static constexpr const char* groupName = "preset";

    PresetPreferences()
    {
        registerProperty ("showPreviewCabinetSaving", showPreviewCabinetSaving_, "bool");
        showPreviewCabinetSaving_.set (true);
    }

    /** Tell the user that the preset names a cabinet the unit does not hold. */
    common::PropertyImpl<bool> showPreviewCabinetSaving_ { true };
};
} // namespace ecosystemgui::preference
