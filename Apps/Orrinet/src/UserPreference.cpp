/*
 * Keeps the user's preference groups together and offers each one by two routes. The base class
 * gets a map from group name to preferences, used when a configuration is loaded or saved, and the
 * service locator gets a pointer for lookup by key. Construction publishes the services and
 * destruction withdraws them, so those pointers are good only while this object lives.
 */
#include <OrrinetShell/UserPreference.h>

#include <VxCommon/ServiceLocator.h>

namespace vx
{
namespace
{
using ecosystemgui::preference::CabinetSearchPreferences;
using ecosystemgui::preference::PlayingModePreferences;
using ecosystemgui::preference::PresetPreferences;
using remote::preference::UserIRTransferPreferences;
using CabinetViewPreferences = ecosystemgui::preference::cabinetview::Preferences;
using HelpdeskPreferences = gui::helpdesk::Preferences;

// In the order they are published and withdrawn.
const char* const serviceKeys[] = { PlayingModePreferences::serviceKey, CabinetSearchPreferences::serviceKey,
                                    PresetPreferences::serviceKey, CabinetViewPreferences::serviceKey, UserIRTransferPreferences::serviceKey,
                                    HelpdeskPreferences::serviceKey };
} // namespace

// The base reads the map only when loading and saving, so it may take it before it is filled.
UserPreference::UserPreference()
    : Base (groups_),
      groups_ { { PlayingModePreferences::groupName, playingModePreferences_ },
                { CabinetSearchPreferences::groupName, cabinetSearchPreferences_ },
                { UserIRTransferPreferences::groupName, userIRTransferPreferences_ },
                { PresetPreferences::groupName, presetPreferences_ },
                { HelpdeskPreferences::groupName, helpdeskPreferences_ },
                { CabinetViewPreferences::groupName, cabinetViewPreferences_ } }
{
    auto& locator = common::ServiceLocator::instance();
    // The final false leaves ownership here: the locator only borrows the pointers. A group added
    // to these calls also needs its key in serviceKeys, or the destructor would leave a dangling
    // pointer behind.
    locator.registerServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey, &playingModePreferences_.get(), false);
    locator.registerServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey,
                                                              &cabinetSearchPreferences_.get(), false);
    locator.registerServiceInstance<PresetPreferences> (PresetPreferences::serviceKey, &presetPreferences_.get(), false);
    locator.registerServiceInstance<CabinetViewPreferences> (CabinetViewPreferences::serviceKey, &cabinetViewPreferences_.get(), false);
    locator.registerServiceInstance<UserIRTransferPreferences> (UserIRTransferPreferences::serviceKey,
                                                               &userIRTransferPreferences_.get(), false);
    locator.registerServiceInstance<HelpdeskPreferences> (HelpdeskPreferences::serviceKey, &helpdeskPreferences_.get(), false);
}

UserPreference::~UserPreference()
{
    auto& locator = common::ServiceLocator::instance();
    // The preference members still exist here, as members are destroyed only after this body.
    for (const auto* key : serviceKeys)
        locator.unregisterService (key);
    // Emptied by hand so that the map lets go of its entries before any member is destroyed,
    // whatever their order of declaration.
    groups_.clear();
}
} // namespace vx
