/*
 * Publishes the cabinet search filters as named properties and prepares observers that copy on/off
 * model parameters into them. The constructor registers the properties first and then gives each
 * observer its setter; attaching the observers to parameters is left to other code.
 */
#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

namespace ecosystemgui::preference
{
namespace
{
// Registers first and notifies last, so the set already knows the property when the notice goes
// out. Marking it defined makes the initial value count as set.
template <typename T>
void registerDefined (common::PropertySet& set, const juce::String& name, common::PropertyImpl<T>& property,
                      const juce::String& typeName)
{
    set.registerProperty (name, property, typeName);
    property.setDefined (true);
    property.notifyChange();
}
} // namespace

CabinetSearchPreferences::CabinetSearchPreferences()
{
    registerDefined (*this, "showOnlineCabinets", showOnlineCabinets_, "bool");
    registerDefined (*this, "showComputerCabinets", showComputerCabinets_, "bool");
    registerDefined (*this, "showDravonCabinets", showDravonCabinets_, "bool");
    registerDefined (*this, "showGuitarCabinets", showGuitarCabinets_, "bool");
    registerDefined (*this, "showBassCabinets", showBassCabinets_, "bool");
    registerDefined (*this, "showUserIRs", showUserIRs_, "bool");
    registerDefined (*this, "showFavoritesOnly", showFavoritesOnly_, "bool");
    registerDefined (*this, "favoriteCabinets", favoriteCabinets_, "std::unordered_set<vx::String>");

    onlineObserver_.setFunction (makeBoolSetter (showOnlineCabinets_));
    computerObserver_.setFunction (makeBoolSetter (showComputerCabinets_));
    dravonObserver_.setFunction (makeBoolSetter (showDravonCabinets_));
    guitarObserver_.setFunction (makeBoolSetter (showGuitarCabinets_));
    bassObserver_.setFunction (makeBoolSetter (showBassCabinets_));
    userIRsObserver_.setFunction (makeBoolSetter (showUserIRs_));
    favoritesOnlyObserver_.setFunction (makeBoolSetter (showFavoritesOnly_));
}

CabinetSearchPreferences::ParameterObserver::Function
    CabinetSearchPreferences::makeBoolSetter (common::PropertyImpl<bool>& property)
{
    // The lambda keeps a reference, so the property must live as long as the observer that holds
    // the function.
    return [&property] (const model::ParameterValueChangedEvent& event)
    {
        // A parameter of another type is ignored and the property keeps its value. Any number but
        // 0 means on, so 2 gives true.
        if (const auto* parameter = dynamic_cast<const model::NumericalParameter<int>*> (&event.parameter))
            property.set (parameter->getValue() != 0);
    };
}
} // namespace ecosystemgui::preference
