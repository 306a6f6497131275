/*
 * Keeps one on/off view setting as a registered property and finds the shared instance through the
 * service locator.
 */
#include <VxEcosystemGUI/preference/CabinetViewPreferences.h>

#include <VxCommon/ServiceLocator.h>

namespace ecosystemgui::preference::cabinetview
{
Preferences::Preferences()
{
    __initializeProperties__();
    showCabinetInformation_.setDefined (true);
}

Preferences::Preferences (const Preferences& other) : common::PropertySet (other), showCabinetInformation_ (other.showCabinetInformation_)
{
    // A copy registers its own member, so that the name leads to this object's property and not to
    // the one it was copied from.
    __initializeProperties__();
}

Preferences& Preferences::operator= (const Preferences& other)
{
    showCabinetInformation_.fromProperty (&other.showCabinetInformation_, false);
    return *this;
}

Preferences* Preferences::find()
{
    return common::ServiceLocator::instance().getServiceInstance<Preferences> (serviceKey);
}

void Preferences::__initializeProperties__()
{
    registerProperty ("showCabinetInformation", showCabinetInformation_, "bool");
}
} // namespace ecosystemgui::preference::cabinetview
