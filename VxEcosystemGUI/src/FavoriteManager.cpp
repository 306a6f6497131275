/*
 * Keeps a favourite button and the stored set of favourite cabinets in step, in both directions. A
 * change of the button rewrites the set in the preferences, and a change of that property comes
 * back through an observer and refreshes the button. Cabinets are known by the handler's unique
 * name. A missing preferences service leaves the button off and its changes unstored.
 */
#include <VxEcosystemGUI/FavoriteManager.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxGUI/MultiStateKnob.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace ecosystemgui
{
namespace
{
using preference::CabinetSearchPreferences;

CabinetSearchPreferences* findPreferences()
{
    return common::ServiceLocator::instance().getServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey);
}
} // namespace

FavoriteManager::FavoriteManager (const ImpulseResponseHandler& handler) : handler_ (handler)
{
    if (auto* preferences = findPreferences())
    {
        // The property is recognised by its address, so changes to other preferences do not touch
        // the button.
        preferenceCallback_.setFunction ([this, favorites = &preferences->favoriteCabinets_] (const common::PropertyChangeEvent& event)
        {
            if (&event.property == favorites)
                updateFavoriteButtonState();
        });
        preferences->getChangeSubject().registerObserver (&preferenceCallback_);
    }
}

void FavoriteManager::setButton (gui::MultiStateKnob& button)
{
    // Only connects the button. Its state stays as it is until updateFavoriteButtonState runs.
    button_ = &button;
    button.onStateChange = [this] (const gui::MultiStateKnob& knob) { buttonChanged (knob.getState()); };
}

void FavoriteManager::updateFavoriteButtonState() const
{
    if (button_ == nullptr)
        return;

    if (handler_.hasCurrentItem())
    {
        const auto* preferences = findPreferences();
        const bool favourite = preferences != nullptr && preferences->favoriteCabinets_.get().count (handler_.uniqueName()) != 0;
        button_->setEnabled (true);
        // Set silently: a notification would reach buttonChanged and write the set again from
        // inside its own change.
        button_->setState (favourite ? 1 : 0, juce::dontSendNotification);
        button_->setTooltip (common::UserMessageAccessor ("UIComponents/CabinetSelector") (favourite ? "RemoveFavoriteTooltip"
                                                                                                      : "AddFavoriteTooltip"));
    }
    else
    {
        // This one may notify, since buttonChanged returns at once when there is no current item.
        button_->setState (0, juce::sendNotification);
        button_->setEnabled (false);
        button_->setTooltip ({});
    }
}

void FavoriteManager::buttonChanged (int state) const
{
    if (! handler_.hasCurrentItem())
        return;
    auto* preferences = findPreferences();
    if (preferences == nullptr)
        return;

    // A copy is edited and stored whole through set(). Adding a name that is already there returns
    // early and stores nothing.
    const auto name = handler_.uniqueName();
    auto favorites = preferences->favoriteCabinets_.get();
    if (state != 0)
    {
        if (! favorites.insert (name).second)
            return;
    }
    else
    {
        // Stored and told even when the name was not there: listeners search again.
        favorites.erase (name);
    }
    preferences->favoriteCabinets_.set (favorites);
}
} // namespace ecosystemgui
