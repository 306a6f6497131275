#pragma once

#include <VxEcosystemGUI/ImpulseResponseHandler.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>

namespace gui
{
class MultiStateKnob;
}

namespace ecosystemgui
{
/** Binds a two-state button (0 not a favourite, 1 favourite) to the current item of one
    handler and to the favourite names of the cabinet-search preferences. Cabinets and user
    IRs are favourites by their unique name, in one set. Every manager follows the set, so
    marking an item in one panel updates the others. Message thread only. */
class FavoriteManager
{
public:
    /** Finds the preferences in the service locator; without them the button stays as it is. */
    explicit FavoriteManager (const ImpulseResponseHandler& handler);

    /** Keeps the button and reacts to its changes of state; the owner calls
        updateFavoriteButtonState() right after. */
    void setButton (gui::MultiStateKnob& button);

    /** Enabled with the item's state and tooltip while there is a current item; otherwise
        state 0, disabled and without tooltip. */
    void updateFavoriteButtonState() const;

private:
    void buttonChanged (int state) const;

    const ImpulseResponseHandler& handler_;
    gui::MultiStateKnob* button_ = nullptr;
    common::ObserverFunction<common::PropertyChangeEvent> preferenceCallback_;
};
} // namespace ecosystemgui
