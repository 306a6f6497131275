/*
 * Checks the link between a favourite button and the set of favourite names kept in the
 * preferences. A manager takes its current item from a handler, writes the name into or out of the
 * set when its button is switched, and refreshes button state and tooltip when the set changes.
 * Managers know nothing of each other: two of them stay in step only through the shared
 * preferences, which they reach through the service locator. The fixture therefore registers the
 * preferences before a test creates a manager, and counts their change events to tell a real store
 * from a silent update.
 */
#include <VxEcosystemGUI/FavoriteManager.h>
#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include "FakeImpulseResponseHandlers.h"
#include "GuiTestEnvironment.h"

#include <VxGUI/MultiStateKnob.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>

#include <gtest/gtest.h>

using ecosystemgui::FavoriteManager;
using ecosystemgui::preference::CabinetSearchPreferences;
using testsupport::InputInjector;

namespace
{
/** The preferences registered as the shell's registry does, two favourite pictures and the
    tooltips, and a window holding the buttons made by makeButton(). */
class Favourites : public ::testing::Test
{
protected:
    Favourites()
    {
        env.setUserMessages (R"(<?xml version="1.0" encoding="UTF-8"?>
<strings><group id="UIComponents"><group id="CabinetSelector">
  <string id="AddFavoriteTooltip">Add to favourites</string>
  <string id="RemoveFavoriteTooltip">Remove from favourites</string>
</group></group></strings>)");
        env.writeImage ("ui/default/fav/off.png", testsupport::makeImage (16, 16, juce::Colours::grey));
        env.writeImage ("ui/default/fav/on.png", testsupport::makeImage (16, 16, juce::Colours::gold));
        common::ServiceLocator::instance().registerServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey,
                                                                                           &preferences, false);
        preferences.getChangeSubject().registerObserver (&changes);
        window.setBounds (0, 0, 200, 40);
    }

    // The locator outlives each test and points at a member of this fixture. The destructor's body
    // runs before the members are destroyed, so the entry is gone before the preferences are.
    ~Favourites() override { common::ServiceLocator::instance().unregisterService (CabinetSearchPreferences::serviceKey); }

    gui::MultiStateKnob& makeButton()
    {
        // Two pictures give two states: 0 shows the "off" picture and 1 the "on" picture, the
        // numbers the tests check.
        buttons.push_back (std::make_unique<gui::MultiStateKnob> ("fav", std::vector<juce::String> { "off.png", "on.png" },
                                                                  std::vector<juce::String> {}, juce::String()));
        auto& button = *buttons.back();
        // Places the buttons in a row, the first at x 10 and the second at 40, so that the 16
        // pixel pictures do not overlap and a click reaches one button only.
        button.setTopLeftPosition (10 + 30 * ((int) buttons.size() - 1), 10);
        window.addAndMakeVisible (button);
        return button;
    }

    static void bind (FavoriteManager& manager, gui::MultiStateKnob& button)
    {
        // The button has to be set first, since the update writes state, tooltip and enablement to
        // the button the manager holds.
        manager.setButton (button);
        manager.updateFavoriteButtonState();
    }

    guitest::GuiTestEnvironment env;
    CabinetSearchPreferences preferences;
    int changeCount = 0;
    // Declared after the preferences it observes and the counter it raises, so it is destroyed
    // before either of them.
    common::ObserverFunction<common::PropertyChangeEvent> changes { [this] (const common::PropertyChangeEvent&) { ++changeCount; } };
    juce::Component window;
    std::vector<std::unique_ptr<gui::MultiStateKnob>> buttons;
};
} // namespace

TEST_F (Favourites, WithoutACurrentItemTheButtonIsOffDisabledAndSilent)
{
    ecosystemguitest::FakeCabinetHandler handler;
    auto& button = makeButton();
    // Starts from a wrong state and tooltip, so the checks below can only pass if the manager
    // really resets both.
    button.setState (1, juce::dontSendNotification);
    button.setTooltip ("stale");
    FavoriteManager manager (handler);
    bind (manager, button);

    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (button.getState(), 0);
    EXPECT_TRUE (button.getTooltip().isEmpty());
    EXPECT_EQ (changeCount, 0) << "going to state 0 without an item stores nothing";
}

TEST_F (Favourites, MarkingInOnePanelUpdatesTheOtherAndTheTooltips)
{
    ecosystemguitest::FakeCabinetHandler handler;
    handler.setCurrentCabinet (handler.addCabinet ("Plexi"));
    // Both managers share one handler and one set of preferences, as two panels showing the same
    // cabinet would.
    FavoriteManager first (handler), second (handler);
    auto& firstButton = makeButton();
    auto& secondButton = makeButton();
    bind (first, firstButton);
    bind (second, secondButton);
    ASSERT_TRUE (firstButton.isEnabled());
    EXPECT_EQ (secondButton.getTooltip(), "Add to favourites");

    InputInjector input (window);
    input.click (firstButton);

    EXPECT_EQ (preferences.favoriteCabinets_.get(), (common::StringUnorderedSet { "Plexi" }));
    // One click means one store. Updating the second button must not store again, or the count
    // would be 2.
    EXPECT_EQ (changeCount, 1);
    EXPECT_EQ (secondButton.getState(), 1);
    EXPECT_EQ (secondButton.getTooltip(), "Remove from favourites");
    EXPECT_EQ (firstButton.getTooltip(), "Remove from favourites");

    // Moves the injected clock on so that the second click stands apart in time from the first.
    InputInjector::advanceClock (1000);
    input.click (secondButton);
    EXPECT_TRUE (preferences.favoriteCabinets_.get().empty());
    EXPECT_EQ (firstButton.getState(), 0);
    EXPECT_EQ (firstButton.getTooltip(), "Add to favourites");
}

TEST_F (Favourites, OffAlwaysStoresAndNotifiesWhileOnOverAMarkedNameDoesNot)
{
    ecosystemguitest::FakeCabinetHandler handler;
    handler.setCurrentCabinet (handler.addCabinet ("Plexi"));
    preferences.favoriteCabinets_.set ({ "Other" });
    FavoriteManager manager (handler);
    auto& button = makeButton();
    bind (manager, button);
    // Setting the preferences above has already been counted, so the count starts afresh for the
    // steps that matter.
    changeCount = 0;

    // The button shows "on" although the name is not in the set: switching it off still stores.
    button.setState (1, juce::dontSendNotification);
    button.setState (0, juce::sendNotification);
    // Removing "Plexi" from a set that holds only "Other" leaves the set equal, yet the store
    // happens and one change is notified.
    EXPECT_EQ (changeCount, 1);
    EXPECT_EQ (preferences.favoriteCabinets_.get(), (common::StringUnorderedSet { "Other" }));

    preferences.favoriteCabinets_.set ({ "Other", "Plexi" });
    changeCount = 0;
    // Goes to 0 silently, so that the next call is a real step from 0 to 1 that the manager hears
    // about.
    button.setState (0, juce::dontSendNotification);
    button.setState (1, juce::sendNotification);
    EXPECT_EQ (changeCount, 0) << "the name was there already";
    EXPECT_EQ (button.getState(), 1);
}

TEST_F (Favourites, ACabinetAndAUserIROfOneNameShareTheirEntry)
{
    ecosystemguitest::FakeCabinetHandler cabinets;
    cabinets.setCurrentCabinet (cabinets.addCabinet ("Room"));
    ecosystemguitest::FakeUserIRHandler irs;
    irs.addIR ("Room", ecosystemgui::UserIRHandler::Computer);
    FavoriteManager cabinetManager (cabinets), irManager (irs);
    auto& cabinetButton = makeButton();
    auto& irButton = makeButton();
    bind (cabinetManager, cabinetButton);
    bind (irManager, irButton);

    cabinetButton.setState (1, juce::sendNotification);
    EXPECT_EQ (preferences.favoriteCabinets_.get(), (common::StringUnorderedSet { "Room" }));
    // The entry is the bare name, without the kind of item: marking the cabinet "Room" lights the
    // IR's button, and clearing it from there switches the cabinet's button off.
    EXPECT_EQ (irButton.getState(), 1);

    irButton.setState (0, juce::sendNotification);
    EXPECT_TRUE (preferences.favoriteCabinets_.get().empty());
    EXPECT_EQ (cabinetButton.getState(), 0);
}

TEST_F (Favourites, AManagerFollowsOnlyTheFavouritesAndLeavesTheSetWhenDestroyed)
{
    ecosystemguitest::FakeCabinetHandler handler;
    handler.setCurrentCabinet (handler.addCabinet ("Plexi"));
    auto& button = makeButton();
    {
        FavoriteManager manager (handler);
        bind (manager, button);
        // Serves as a marker: a refresh by the manager would replace this text with one of the two
        // favourite tooltips.
        button.setTooltip ("mine");
        preferences.showBassCabinets_.set (false);
        EXPECT_EQ (button.getTooltip(), "mine") << "another property changed";
    }
    preferences.favoriteCabinets_.set ({ "Plexi" }); // would reach a destroyed manager
    // The button outlives the manager. Had the manager still been listening, "Plexi" entering the
    // set would have switched it to 1.
    EXPECT_EQ (button.getState(), 0);
}
