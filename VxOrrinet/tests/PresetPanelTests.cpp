/*
 * Drives a preset panel over a simulated unit and checks its two screens, the stepping order, the
 * mouse and touch gestures, the menu choice and the dialogs. A test sets the current slot, the
 * source of the edited copy and whether that copy exists, then calls the panel or injects input
 * into its screens. The panel's switches are read from the current-preset parameter after the
 * message loop has run, while changes made to that parameter directly reach the screens at once.
 * Where a test needs tablet mode, it sets it before making the panel.
 */
#include "PresetViewFixtures.h"

#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/menus/MenuNavigator.h>

#include "DeclarativeTestSupport.h"

#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using presetviews::PresetViewFixture;
using presetviews::TestHost;
using remote::PresetPanel;

namespace
{
// Searches depth first and counts the component itself, so it can be given a whole modal window to
// tell the tablets' navigator from another dialog.
bool containsNavigator (juce::Component& component)
{
    if (dynamic_cast<gui::MenuNavigator*> (&component) != nullptr)
        return true;
    for (auto* child : component.getChildren())
        if (containsNavigator (*child))
            return true;
    return false;
}

/** A panel over the test host, added to the host's parent as the views add it. */
struct PanelFixture : PresetViewFixture, presetviews::HostedPanel
{
    explicit PanelFixture (const std::string& modelName = "tessel") : PresetViewFixture (modelName) {}

    // HostedPanel is the second base and so is destroyed before PresetViewFixture, whose session
    // and host the panel works on.
    PresetPanel& makePanel() { return HostedPanel::makePanel (*this); }

    /** Steps once and says where the unit went. */
    int step (bool next)
    {
        // The switch arrives through the message loop, so the slot before the step is kept to
        // notice the change. If none comes within 10 seconds, the old slot is returned and the
        // caller's comparison fails.
        const int before = current().getValue();
        next ? panel->toNextPreset() : panel->toPreviousPreset();
        testsupport::runMessageLoopUntil ([&] { return current().getValue() != before; }, 10000);
        return current().getValue();
    }
};
} // namespace

TEST (PresetPanel, TheScreensCoverThePlaceholdersAndShowTheCurrentPresetsNameAndShortId)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& panel = f.makePanel();

    EXPECT_EQ (panel.getPosition(), juce::Point<int> (40, 30)) << "the host's position";
    EXPECT_EQ (panel.getParentComponent(), &f.host.window);
    // In the host's parent the screens lie exactly over the placeholders.
    for (const auto* name : { "name-screen", "slot-screen" })
    {
        auto* placeholder = f.host.host->findChildByName ("screens/" + juce::String (name));
        juce::Component& screen = juce::String (name) == "name-screen" ? (juce::Component&) panel.getNameScreen() : panel.getSlotScreen();
        // Screen and placeholder have different parents, so both areas are converted to the
        // window's coordinates before they are compared.
        EXPECT_EQ (f.host.window.getLocalArea (&screen, screen.getLocalBounds()),
                   f.host.window.getLocalArea (placeholder, placeholder->getLocalBounds()))
            << name;
    }
    // These bounds are relative to the panel: with the panel at (40, 30), the name screen at (80,
    // 10) starts at (120, 40) in the window.
    EXPECT_EQ (panel.getNameScreen().getBounds(), juce::Rectangle<int> (80, 10, 260, 50));
    EXPECT_EQ (panel.getSlotScreen().getBounds(), juce::Rectangle<int> (350, 10, 60, 50));
    EXPECT_EQ (panel.getNameScreen().getLabel().getBounds(), juce::Rectangle<int> (0, 15, 260, 20));
    EXPECT_EQ (panel.getNameScreen().findColour (juce::TextEditor::highlightColourId), juce::Colour (0xccc4c4ff));
    EXPECT_EQ (panel.getNameScreen().getLabel().getFont().getHeight(), 19.0f);
    EXPECT_EQ (panel.getSlotScreen().getFont().getHeight(), 19.0f) << "the number reads as large as the name";
    EXPECT_EQ (panel.getSlotScreen().getJustificationType(), juce::Justification::centred);

    EXPECT_EQ (panel.getNameScreen().getLabel().getText(), "P1");
    // The short id is the slot plus one, padded to three digits: slot 0 reads "001" and slot 11
    // reads "012".
    EXPECT_EQ (panel.getSlotScreen().getText(), "001");
    {
        // Drawn in the middle of its screen, as tall as the name's letters.
        auto& slot = panel.getSlotScreen();
        const testsupport::Snapshot shot (slot);
        const auto text = shot.boundsOfPixelsOtherThan (shot.pixelAt (0, 0), 40);
        ASSERT_FALSE (text.isEmpty());
        // Compares the gap above the text with the gap below it, so a difference of 3 pixels means
        // the text sits 1.5 pixels off the middle.
        EXPECT_LE (std::abs (text.getY() - (slot.getHeight() - text.getBottom())), 3) << text.toString() << " in " << slot.getLocalBounds().toString();
        EXPECT_LE (std::abs (text.getCentreX() - slot.getWidth() / 2), 3) << text.toString();
        EXPECT_GE (text.getHeight(), 12) << text.toString();
    }

    // The unit goes to another slot: both screens follow.
    f.current().setValue (11);
    EXPECT_EQ (panel.getNameScreen().getLabel().getText(), "P12");
    EXPECT_EQ (panel.getSlotScreen().getText(), "012");

    // The star slot shows its source's id over a star.
    f.setState (f.starSlot(), 11, true);
    EXPECT_EQ (panel.getSlotScreen().getText(), "012\n*");
}

TEST (PresetPanel, LongNamesAreCutWithAMarkAndTheirTooltipHoldsThirtyTwoCharacters)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& panel = f.makePanel();

    const juce::String forty ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    // Up to 22 characters are shown whole. A name of 23 is shown as its first 21 and the mark,
    // which makes 22 again, while the tooltip still has all 23; for a name of 40 the tooltip stops
    // at 32.
    const struct { int length; juce::String shown; juce::String tooltip; } cases[] = {
        { 22, forty.substring (0, 22), forty.substring (0, 22) },
        { 23, forty.substring (0, 21) + ">", forty.substring (0, 23) },
        { 40, forty.substring (0, 21) + ">", forty.substring (0, 32) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        // A renamed preset list reaches the screen through the list's event.
        f.presetManager().updatePresetName (0, forty.substring (0, c.length));
        EXPECT_EQ (panel.getNameScreen().getLabel().getText(), c.shown);
        EXPECT_EQ (panel.getNameScreen().getTooltip(), c.tooltip);
    }
}

TEST (PresetPanel, SteppingPutsTheEditedCopyRightAfterItsSourceAndWrapsAround)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    f.makePanel();
    ASSERT_EQ (f.presetCount(), 128);
    ASSERT_EQ (f.starSlot(), 128);

    // The first two cases wrap with no edited copy, and 127 goes to 0 although the star slot has
    // the next index, 128. The next four walk both ways through slot 5, its copy and slot 6. In
    // the last two the copy exists but belongs elsewhere, so slot 40 moves by one as usual.
    const struct { int from, source; bool star, next; int to; } cases[] = {
        { 127, 0, false, true, 0 },   { 0, 0, false, false, 127 }, { 5, 5, true, true, 128 },
        { 128, 5, true, true, 6 },    { 6, 5, true, false, 128 },  { 128, 5, true, false, 5 },
        { 40, 5, true, true, 41 },    { 40, 5, true, false, 39 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.next ? "next" : "previous") + " from " + juce::String (c.from));
        f.setState (c.from, c.source, c.star);
        EXPECT_EQ (f.step (c.next), c.to);
    }
}

TEST (PresetPanel, OnAUnitWhoseStarSlotLiesBeyondItsListSteppingWrapsBetweenTheLastSlotAndTheFirst)
{
    PanelFixture f ("pivar");
    ASSERT_TRUE (f.isOpen());
    f.makePanel();
    ASSERT_EQ (f.presetCount(), 99);
    ASSERT_EQ (f.starSlot(), 128);

    // The copy of the last slot, 98, comes between that slot and the wrap: 98 goes to 128, and 128
    // goes on to 0, the slot that follows its source in the circle.
    const struct { int from, source; bool star, next; int to; } cases[] = {
        { 98, 0, false, true, 0 }, { 0, 0, false, false, 98 }, { 98, 98, true, true, 128 }, { 128, 98, true, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.next ? "next" : "previous") + " from " + juce::String (c.from));
        f.setState (c.from, c.source, c.star);
        EXPECT_EQ (f.step (c.next), c.to);
    }
}

TEST (PresetPanel, OnTheDesktopTheWheelStepsAClickOpensTheMenuAndADragDoesNothing)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& panel = f.makePanel();
    guitest::ScriptedMenuPresenter presenter;
    testsupport::InputInjector input (f.host.window);
    auto& screen = panel.getNameScreen();
    f.setState (10, 0, false);

    // A positive vertical movement steps back, while zero and negative both step forward, so the
    // slot runs 10, 11, 10, 11.
    input.wheel (screen, { 100.0f, 25.0f }, 0.0f, 0.0f);
    EXPECT_TRUE (f.waitForCurrent (11)) << "a wheel event without vertical movement goes to the next preset";
    input.wheel (screen, { 100.0f, 25.0f }, 0.0f, 1.0f);
    EXPECT_TRUE (f.waitForCurrent (10));
    input.wheel (screen, { 100.0f, 25.0f }, 0.0f, -1.0f);
    EXPECT_TRUE (f.waitForCurrent (11));

    // Moving the injected clock on keeps the gestures apart, since JUCE counts quick presses close
    // to each other as one multiple click.
    testsupport::InputInjector::advanceClock (1000);
    input.drag (screen, { 200.0f, 25.0f }, { 20.0f, 25.0f }, 8);
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (f.current().getValue(), 11) << "no swipe on the desktop";
    EXPECT_EQ (presenter.getNumShown(), 0) << "nor a tap";

    // A click opens the menu; dismissing it switches nothing.
    testsupport::InputInjector::advanceClock (1000);
    input.click (screen);
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 1; });
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (presenter.getNumShown(), 1);
    EXPECT_EQ (f.current().getValue(), 11);

    // So does the "select" button; the chosen unit item switches to its slot.
    presenter.answerWith (4);
    testsupport::InputInjector::advanceClock (1000);
    input.click (*f.host.select);
    EXPECT_TRUE (f.waitForCurrent (3));
    EXPECT_EQ (presenter.getNumShown(), 2);
}

TEST (PresetPanel, AMenuChoiceMeansTheSlotTheUserSawEvenWhenTheEditedCopyWentMeanwhile)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& panel = f.makePanel();
    guitest::ScriptedMenuPresenter presenter;

    // The menu lists the edited copy of slot 2 as item 4, so item 5 is slot 3.
    f.setState (0, 2, true);
    // The menu shown here settles which ids stand for which slots. The queue is drained so that it
    // is up before the edited copy goes away.
    panel.getPopupMenu().show (&panel.getNameScreen());
    testsupport::drainMessageQueue();
    f.parameter ("preset/star-preset-available").setValue (0);

    // Going by the present state, without the copy, id 5 would be slot 4; the menu that was shown
    // makes it slot 3.
    panel.setPresetFromPopup (5);
    EXPECT_TRUE (f.waitForCurrent (3));
    panel.setPresetFromPopup (4);
    EXPECT_TRUE (f.waitForCurrent (f.starSlot()));

    // Ids the menu did not have, and negative ones, switch nothing.
    for (const int id : { -1, 0, 129 + 1, 5000 })
        panel.setPresetFromPopup (id);
    // The menu had 128 slots and the copy, ids 1 to 129, so 130 was the first id past its end.
    // Running the loop gives a wrong switch time to show.
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (f.current().getValue(), f.starSlot());
}

TEST (PresetPanel, OnATabletASwipeStepsAndATapOpensTheFullWindowMenu)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    f.useTablet();
    auto& panel = f.makePanel();
    testsupport::InputInjector input (f.host.window);
    auto& screen = panel.getNameScreen();
    f.setState (10, 0, false);

    input.drag (screen, { 200.0f, 25.0f }, { 20.0f, 25.0f }, 8);
    EXPECT_TRUE (f.waitForCurrent (11)) << "a swipe to the left goes to the next preset";
    testsupport::InputInjector::advanceClock (1000);
    input.drag (screen, { 20.0f, 25.0f }, { 200.0f, 25.0f }, 8);
    EXPECT_TRUE (f.waitForCurrent (10));

    // The driver gets its instructions before the click: it looks at the window's title and
    // content, then closes it without a choice.
    testsupport::ModalDriver driver;
    driver.answer()
        .then ([] (testsupport::ModalView& view)
               {
                   EXPECT_EQ (view.getTitle(), "Presets");
                   EXPECT_TRUE (containsNavigator (view.getComponent()));
               })
        .close();
    testsupport::InputInjector::advanceClock (1000);
    input.click (screen);
    EXPECT_TRUE (driver.runUntilAnswered());
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (f.current().getValue(), 10) << "a closed menu switches nothing";
}

TEST (PresetPanel, APanelWithItsOwnMockupTakesItsBackgroundsBoundsAndFindsItsPlaceholdersInItself)
{
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    // The builders and the mockup have to be in place before the panel is constructed, because it
    // takes its layout from that file, named by "test" and "panel.vxcd".
    guitest::registerDeclarativeBuilders();
    f.environment.getGui().writeResource ("ui/default/test/panel.vxcd", R"(<?xml version="1.0" encoding="UTF-8"?>
<mockup>
  <component type="Placeholder" name="background"><component-data><bounds x="5" y="6" w="480" h="80"/></component-data></component>
  <group type="Group" name="screens"><layout-data><x-origin value="0"/><y-origin value="0"/></layout-data>
    <component-list>
      <component type="Placeholder" name="name-screen"><component-data><bounds x="60" y="20" w="260" h="40"/></component-data></component>
      <component type="Placeholder" name="slot-screen"><component-data><bounds x="330" y="20" w="60" h="40"/></component-data></component>
    </component-list>
  </group>
  <component type="Button" name="select"><component-data><image-list><image path="button.png"/></image-list></component-data></component>
  <component type="Button" name="save"><component-data><image-list><image path="button.png"/></image-list></component-data></component>
</mockup>)");

    PresetPanel panel (*f.session, f.presetSet(), "test", "panel.vxcd");
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (5, 6));
    // The screens keep the placeholders' own coordinates; the background's offset of (5, 6) moves
    // the panel and is not added to them.
    EXPECT_EQ (panel.getNameScreen().getBounds(), juce::Rectangle<int> (60, 20, 260, 40));
    EXPECT_EQ (panel.getSlotScreen().getBounds(), juce::Rectangle<int> (330, 20, 60, 40));
    EXPECT_EQ (panel.getNameScreen().getLabel().getText(), "P1");
}

TEST (PresetPanel, ItsDialogsHoldTheUnitWhileOpenAndTheNavigatorGoesWithThePanel)
{
    // The save-preset dialog works on the unit's preset list, the tablets' navigator on the
    // panel's menu provider: while either is open the unit is held in the rack (its session
    // counts an open question), and released when it closed.
    for (const bool tablet : { false, true })
    {
        SCOPED_TRACE (tablet ? "navigator" : "save dialog");
        PanelFixture f;
        ASSERT_TRUE (f.isOpen());
        if (tablet)
            f.useTablet();
        auto& panel = f.makePanel();
        EXPECT_FALSE (f.session->hasOpenQuestion());
        if (tablet)
            panel.showPresetMenu();
        else
            panel.showSavePresetDialog();
        auto* modal = testsupport::ModalDriver::getTopModal();
        ASSERT_NE (modal, nullptr);
        EXPECT_EQ (containsNavigator (*modal), tablet);
        EXPECT_TRUE (f.session->hasOpenQuestion()) << "the unit may leave under the dialog";
        // The window goes away through the message loop, so the test waits first for that and then
        // separately for the session's question to be released.
        modal->exitModalState (0);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! f.session->hasOpenQuestion(); }, 5000))
            << "the unit stays held after the dialog closed";
    }

    // The unit's window closes (a sign-in, the unit leaving) with the navigator open: the
    // navigator goes with the panel whose provider it browses, and nothing paints it after.
    PanelFixture f;
    ASSERT_TRUE (f.isOpen());
    f.useTablet();
    f.makePanel().showPresetMenu();
    juce::Component::SafePointer<juce::Component> window (testsupport::ModalDriver::getTopModal());
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (containsNavigator (*window));
    // Leaves a paint request pending when the panel goes, so the message loop further down would
    // still act on a window that had stayed.
    window->repaint();
    f.panel.reset();
    // Checked before the loop runs again, so destroying the panel has to delete the window itself
    // rather than leave that for later.
    EXPECT_EQ (window.getComponent(), nullptr) << "the navigator outlived its panel";
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr);
}
