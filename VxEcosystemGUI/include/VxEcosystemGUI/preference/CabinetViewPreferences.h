#pragma once

#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>

namespace ecosystemgui::preference::cabinetview
{
/** The "cabinet-view" preference group: whether the cabinet information panel shows. The
    application's preference registry owns it and publishes it under serviceKey; panels bound
    to it look it up at each use. */
class Preferences : public common::PropertySet
{
public:
    static constexpr const char* serviceKey = "ecosystemgui::preference::cabinetview::Preferences";
    static constexpr const char* groupName = "cabinet-view";

    Preferences();
    Preferences (const Preferences& other);
    Preferences& operator= (const Preferences& other);

    /** The registered set, or null when none is. */
    static Preferences* find();

    common::PropertyImpl<bool> showCabinetInformation_ { true };

private:
    void __initializeProperties__();
};
} // namespace ecosystemgui::preference::cabinetview
