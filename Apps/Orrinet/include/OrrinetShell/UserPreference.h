#pragma once

#include <OrrinetShell/UserIRTransferPreferences.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>
#include <VxEcosystemGUI/preference/CabinetViewPreferences.h>
#include <VxEcosystemGUI/preference/PlayingModePreferences.h>
#include <VxEcosystemGUI/preference/PresetPreferences.h>

#include <VxGUI/helpdesk/TicketCreation.h>

#include <VxCommon/Configuration.h>

namespace vx
{
/** The program's preference sets: each published as a service under its class's name and
    kept in the configuration section of its group, read by load() and written before every
    save of the configuration (the application registers it for that). */
class UserPreference : public common::configuration::UserPreference
{
public:
    UserPreference();
    ~UserPreference() override;

    UserPreference (const UserPreference&) = delete;
    UserPreference& operator= (const UserPreference&) = delete;

    using Base = common::configuration::UserPreference;

    Base::Properties<ecosystemgui::preference::PlayingModePreferences> playingModePreferences_;
    Base::Properties<ecosystemgui::preference::CabinetSearchPreferences> cabinetSearchPreferences_;
    Base::Properties<remote::preference::UserIRTransferPreferences> userIRTransferPreferences_;
    Base::Properties<ecosystemgui::preference::PresetPreferences> presetPreferences_;
    Base::Properties<ecosystemgui::preference::cabinetview::Preferences> cabinetViewPreferences_;
    Base::Properties<gui::helpdesk::Preferences> helpdeskPreferences_;

    const Groups& getGroups() const noexcept { return groups_; }

private:
    Groups groups_;
};
} // namespace vx
